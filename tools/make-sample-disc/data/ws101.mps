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
# The satchel on the grass stands for the toolkit: a click on it opens
# or closes the toolkit on its first pouch, a treasure carried over it
# lights it up, and a treasure dropped on it or in the open toolkit is
# stored there. The opening lays a key on the grass to be found.
UseResourceGroupFile ws101t.grp
LoadResourceGroup 2850
kit= RCharacter 2851 40 420 30
play kit setAnim 2852 40 420
play kit showPose
kitSpot= RCHotSpot 30 410 122 480 0
set kitSpot cursor 1926
set kitSpot zOrder 60
set kitSpot hit kitHit
play meadow setToolkitCharacter 'kit'
play meadow setToolkitHotspot 'kitSpot'
play meadow setToolkitLightAnim 2852
play meadow setToolkitZ 200
set meadow toolTaken thanks
thanksChime= RSound 2854 -1
gift= TreasureAction 2853 4 330 440 150 2855
play meadow addToQueueBack 'gift'
play meadow start
play meadow startQueue
wait
procedure kitHit
[
play meadow toggleToolkit 200 0
]
procedure thanks
[
play thanksChime start
]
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
