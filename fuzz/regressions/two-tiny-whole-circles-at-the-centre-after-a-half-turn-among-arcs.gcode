êêG X00.02 Y0 1 Y0 Y1
Ghole turn,that retracts.
M82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwisee shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radiu and one that retracts.
M82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwise a a whole turn,that retracts.
M82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwise about (2, 0)
G3 X5 Y1 R1 E0.5 ;)radius 1: the shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radiu e tha about (2, 0)
G3 X5 Y1 R1 E0.5 ;)radius 1: the shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radiu and one that retracts.
M82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwise about (2, 0)
G3 X5 Y1 R1 E0.5 ;)radius 1: the shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radius -1:bout (2, 0)
G3 X5 Y1 R1 E0.5 ;)radius 1: the shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radius -1: the longer way
G2 X4.5 Y0.5 I0.5 J0 E-1 ; an arc that retrrgnand one that retracts.
M.5 F1200 ; a quarter turn cou clockwise about (2, 0)
G3 X5 Y1 R1 E0.5 ;)radius 1: the shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radiu and one that retracts.
M82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwise a a whole turn,that retracts.
M82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwise about (2, 0)
G3 X5 Y1 R1 E0.5 ;)radius 1: the shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radiu e that retracts.
M82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwise a a whole turn,that retracts.
M82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwise about (2, 0)
G3 X5 Y1 R1 E0.5 ;)radius 1: the shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radiu and o82
G92 E0
G0 X4 Y0 F3000
G3 X3 Y1 I-1 J0 E0.5 F1200 ; a quarter turn cou clockwise about (2, 0)
G3 X5 Y1 R1 E0.5 ;)radius 1: the shorter way
G3 X4 Y0 R-1ÿÿ E3 ; radius -1:bout 3 X  I0.000001(
G1 X  I0.00001
Y1
G3 X  I0.000001
G3   I0.00001
