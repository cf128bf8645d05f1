G1 X.0001
G1 X.00011
G0 ; a whole turn clockwise abouN9c๏nr0.5 I0.4 J0 E-1 3 ;  whole tur๏ปฟn clockwise abouN9c๏nr0.5 I0.5 J0 U-1 3 ;๘๘••••••••••••••••••••••ออออออออออออออออ2อออออออออออออออออออออออออออออÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿ-00 X30 Y0
G01. X30.ฮ฿ Q0 E0.1
G92 X0 Y0
G1 00[ ;move the p9
M83;Xÿc 
G1ÿ7ÿYÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿ0 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F90, Y alone}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}=}}}}:20 E3 F.5 E-5=  X2 Y0 I1 J0 E0.2
G28 X0 Y1
G92 X0 Y0
G1 00[ ;move the p9
M83;Xÿc 
G1ÿ7ÿYÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿ0 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1ÿÿÿÿ1 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1
g+; X-1
G1;
the fan off
G68 X00%X10@Y0
g+; X-1
g+; X-1
G1;
tนฬะ‘๕ธิ X42 F1200
he fan off
G28 X0 relati}Y0  ;move X/Y to miนนนน0 X30 Y0
G01. X30.ฮ฿ Q0 E0.1
G92 X0 Y0
G1 00[ ;move the p9
M83;Xÿc 
G1ÿ7ÿYÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿ0 Yÿÿÿÿÿÿÿÿ๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1
g+; X-1
G1;
the fan off
G28 X0 rela ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y5
g+; X-1
 3feed first, Y alone
G0 X30.8 F300] X
G1 Z1.3 F1ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿ ÿÿÿÿ0 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1ÿÿÿÿ1 Y๏ปฟ-1
ga whole turn clockwise abouN9c๏nr0.5 I0.4 J0 E-1 3 ;  whole tur๏ปฟn clockwise abouN9c๏nr0.5 I0.5 J0 U-1 3 ;๘๘••••••••••••••••••••••ออออออออออออออออ2อออออออออออออออออออออออออออออÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿ-00 X30 Y0
G01. X30.ฮ฿ Q0 E0.1
G92 X0 Y0
G1 00[ ;move the p9
M83;Xÿc 
G1ÿ7ÿYÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿ0 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F90, Y alone}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}=}}}}:20 E3 F.5 E-5=  X2 Y0 I1 J0 E0.2
G28 X0 Y1
G92 X0 Y0
G1 00[ ;move the p9
M83;Xÿc 
G1ÿ7ÿYÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿ0 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1ÿÿÿÿ1 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1
g+; X-1
G1;
the fan off
G68 X00%X10@Y0
g+; X-1
g+; X-1
G1;
tนฬะ‘๕ธิ X42 F1200
he fan off
G28 X0 relati}Y0  ;move X/Y to miนนนน0 X30 Y0
G01. X30.ฮ฿ Q0 E0.1
G92 X0 Y0
G1 00[ ;move the p9
M83;Xÿc 
G1ÿ7ÿYÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿ0 Yÿÿÿÿÿÿÿÿ๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1
g+; X-1
G1;
the fan off
G28 X0 rela ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y5
g+; X-1
 3feed first, Y alone
G0 X30.8 F300] X
G1 Z1.3 F1ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿ ÿÿÿÿ0 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1ÿÿÿ+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿ900%X10@Y0
g+; X-ÿ0 Y๏ปฟ-1
g+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿÿฟปY๏-0 20 F9Y-20 F900%X10@Y0
g+; X-1ÿÿÿ+; X-1
G1;
the fan off
G28 ÿÿÿÿÿÿ210 Y0
g0; X-G1 ÿÿÿ900%X10@Y0
g+; X-1
g+; X-1
G1;
the fan off
G28 X00%X10@Y0
g+; X-1
g+; X-1
G1;
the fan off
G28 X0 relati}Y0  ;move X/Y to miนนนน0 X
30 I0 Y0
G.01.00 X130