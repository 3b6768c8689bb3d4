# The meadow, scene 2800, with its own group file ws101.grp. The sign
# on the left leads back to the hub.
UseResourceGroupFile ws101.grp
LoadResourceGroup 2800
meadow= RScene 2800
# The Gizmark character opens the Gizmark; the world memory knows this
# place is the meadow.
UseResourceGroupFile Gizmark.grp
where= RWorldPort
set where currentScene 2800
set where intVariable 0 1
gizmo= RAnimation 14101 -1 -1 60
set gizmo cursor 1926
play gizmo show
set gizmo clicked openGizmo
set meadow goToSignin toSignIn
set meadow goToMapScene toMapPlace
back= RCHotSpot 30 250 150 400 0
set back cursor 1926
set back hit toHub
play meadow start
wait
procedure toHub
[
relay 'Hub.mps'
]
procedure openGizmo
[
play meadow openGizmark 200
]
procedure toSignIn
[
relay 'signin.mps'
]
procedure toMapPlace
[
get meadow mapScene place
relay place
]
