; Relative extrusion, then an end-code block in relative moves.
M83
G0 X4 Y0 F J-1 E0.2 ; an arc under M83
M82
G92 E0
G91
G1 Z+0.5 E-5 X-1 Y-1 F9000 ; move Z up a bit and retract filament even more
G1 X1 Y1 F3000
G90
G1 X4 Y0
M84
