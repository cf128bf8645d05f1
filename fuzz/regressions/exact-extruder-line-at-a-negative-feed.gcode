G0 X0 Y-2 .8 F2400 ; a repœ‹–‘éown
G1 X5 Y1 E-0.5 ; a0.5 ; a ret 0 y5 e15G 1 X1 YH E0.2 bed_STL_filename = D:\s200
G1 E4.0 F-10 E7.0
§1 X100.5 Y0 E1.5
