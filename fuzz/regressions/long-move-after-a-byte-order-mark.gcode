G0 X66016
M82
G11 X30ï»¿ 0 X- 
GG.0
M83 ; relative extrusion
G1 1 X8 Y1 E1
