G1 X.0001
G0 X0 Y-2 F1200
G1 X0.5 Y-2 E1
G28 ; hod-code block in relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïïïïï3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïout1
G28 ; hod-code block in relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïï ; hod-code block ÿÿÿÿÿÿÿMin rela-2 E1
G28 ; hod-code block in relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïout1
G28 ; hod-code block in relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïï ; hod-code block ÿÿÿÿÿÿÿMin relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïout1
G28 ; hod-code block in rel ret 0 y5 e15G 1 X1 Y1 E0.2
G92 G1	Xïïïïïïïïïïïïïïïïïïïïïïï E-0.8 F4002 ; a retraïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïout1
G28 ; hod-code block in relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïï ; hod-code block ÿÿÿÿÿÿÿMin rela-2 E1
G28 ; hod-code block in relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïG3 X  I0.0ïïïïïïïïïïïout1
G28 ; hod-code block in relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïï ; hod01-code block ÿÿÿÿÿÿÿMin relative moves.
M83
G0 X4 Y0 F3000
G1 X5 Y0 E0.3 ; an amount, shared ïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïïout1
G28 ; hod-code block in rel ret 0 y5 e15G 1 X1 Y1 E0.2
G92 G1	Xïïïïïïïïïïïïïïïïïïïïïïï E-0.8 F4002 ; a retraction on its own
G1 X5 Y1 Eœ0.5 ; a ret 1 y5 e15
G1 E-0.8 Fÿ-0.5 ; a ret 0 yY0 E1.5
