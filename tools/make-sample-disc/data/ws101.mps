# The meadow, scene 2800, with its own group file ws101.grp. The sign
# on the left leads back to the hub.
UseResourceGroupFile ws101.grp
LoadResourceGroup 2800
meadow= RScene 2800
back= RCHotSpot 30 250 150 400 0
set back cursor 1926
set back hit toHub
play meadow start
wait
procedure toHub
[
relay 'Hub.mps'
]
