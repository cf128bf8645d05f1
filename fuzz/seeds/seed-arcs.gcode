G21
G90
M82
G92 E0
G1 X30 Y0 F3000
G3 X0 Y30 I-30 J0 E2.5 F1200 ; quarter, counter-clockwise
G2 X30 Y0 I0 J-30 E5 ; and back, clockwise
G02 X30 Y0 I-5 J0 E6.2 ; a full circle
G3 X40 Y0 R5 E6.9
G2 X50 Y0 R-5 E8.1
G3 X50 Y10 I0 J5 E-1 ; retracting on an arc
G1 X52 Y12 E0
g2 x55 y12 i1.5 j0 e0.4
G3 X10 Y1 I-21 J-5 E1.5
