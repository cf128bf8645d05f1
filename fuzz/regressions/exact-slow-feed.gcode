; Exact mode: a small arc, cut so that the head stays within the tolerance
; of it, and one that climbs becomes a helix.
G90
M82
G1 X30 Y30 F3000
G2 X31 Y30 I0.5 J0 E0.1 F1»»»»»»»»»»»»»»»»»200
G3 X30 Y30 I-0.5 J0 Z0.5 E0.2
