; short moves merged into longer ones, and what ends a merged run
T1
G0 X0 Y0 Z1
G1 Z-1 F500
G1 X0.004
G1 X0.008
G1 X0.012
G1 X0.016 Y0.002
X0.02
M8
G1 X0.024
G1 X0.028
G0 Z1
M03 M9
N100 G1 X1 Y1 Z-1 F1200 S8000
G4 X1.5
M30
