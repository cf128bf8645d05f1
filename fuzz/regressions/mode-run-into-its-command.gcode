; Relatn, then an end-code block in relative moves.
M83
G0 X4 Y0 F3000
XY1 G 50 E0.3 ; an amount, shared out
G1 E-0.8 F2400 ; a retraction on its own
G1 X5 Y1 E-0.5 ; a retraction while moving: whole on the first segment
G1 X4 Y1 E1.3
G2 X3 Y0 I0 J-1 E0.2 ; an arc under M83
M82
G92 E0
G91
G1 Z+0.5 E-5 X-1 Y-1 F9000 ; move Z up a bit and retract filament even more
G1 X1 Y1 F3000
G90ode block in relative moves.
M83
G0 X4 Y0 F3000
XY1 G 50 E0.3 ; an amount, shared out
G1 E-0.8 F2400 ; a retraction on its own
G1 X5 Y1 E-0.5 ; a retraction while mY0 I0 J-1 E0.2 ; an arc under M83
M82
G1 X4 Y0
M84
