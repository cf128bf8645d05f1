M190 S60.000000
M109 S240.000000
;Sliced at: Sun 26-04-2015 12:22:55
;Basic settings: Layer height: 0.2 Walls: 1.2 Fill: 25
;Print time: 12 minutes
;Filament used: 0.554m 1.0g
;Filament cost: None
;M190 S60 ;Uncomment to add your own bed temperature line
;M109 S240 ;Uncomment to add your own temperature line
G21        ;metric values
G90        ;absolute positioning
M82        ;set extruder to absolute mode
M107       ;start with the fan off
G28 X0 Y0  ;move X/Y to min endstops
G28 Z0     ;move Z to min endstops
G1 Z15.0 F9000 ;move the platform down 15mm
G92 E0                  ;zero the extruded length
G1 F200 E3          ; gene    ;extrude 3mm of feed stock
G92 E0                  ;zero the extruded length again
G1 F9000
;Put printing message on LCD screen
M117 Printing...

;Layer count: 10
;LAYER:0
M107
G0 F9000 X7.350 Y-7.350 Z0.ratedSlicer 2.46:08 U%TC

; e2150
;TY.46:08 UTC

;PE:SKIRT
G1 F1200 X81.350 Y-7.350  E