# The meadow, scene 2800, with its own group file ws101.grp. The sign
# on the left leads back to the hub.
UseResourceGroupFile ws101.grp
LoadResourceGroup 2800
meadow= RScene 2800
# The Gizmark character opens the Gizmark at z 1000, as the hub does, so
# its full panels cover the open toolkit too; the world memory knows this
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
# stored there. Solving the puzzle lays a hammer on the grass to be found:
# tool 0, the tool of the first stage of the number-equation game.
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
gift= TreasureAction 2853 0 330 440 150 2855
# The puzzle: three word boards to drag onto the basket of their fruit.
UseResourceGroupFile ws101p.grp
LoadResourceGroup 2810
port= RWorldPort
buzz= RSound 2833 -1
cheer= RSound 2834 -1
w1= RAnswer 1 2811 225 380 25
set w1 textRect 225 380 335 416
set w1 animate 2812
play w1 animateOnSolve 2813
w2= RAnswer 2 2811 365 380 25
set w2 textRect 365 380 475 416
set w2 animate 2812
play w2 animateOnSolve 2813
w3= RAnswer 3 2811 505 380 25
set w3 textRect 505 380 615 416
set w3 animate 2812
play w3 animateOnSolve 2813
b1= RContainer 1 220 140 340 240
play b1 setDropCoords 225 175 30
b2= RContainer 2 360 140 480 240
play b2 setDropCoords 365 175 30
b3= RContainer 3 500 140 620 240
play b3 setDropCoords 505 175 30
f1= RPuzzleGraphic 1 220 140 20 0
f2= RPuzzleGraphic 2 360 140 20 0
f3= RPuzzleGraphic 3 500 140 20 0
hint= RPuzzleText 1 160 40 640 80 30 1
quiz= RPuzzle
set quiz centerAnswerText 1
set quiz centerPuzzleText 1
play quiz setAnswerFont 0 Arial "" 22 72
play quiz setPuzzleTextFont 0 Arial "" 20 72
set quiz snapSound 2830
set quiz goHomeSound 2831
set quiz pickupSound 2832
play quiz setAnswer 1 u uva p pera l laranja
play quiz setContainer 1 l u p
play quiz setPuzzleGraphic 1 2822 2820 2821
play quiz setPuzzleText 1 1 "Arraste cada palavra para o cesto da sua fruta."
play quiz setAnswer 2 k kiwi l lima f figo
play quiz setContainer 2 f k l
play quiz setPuzzleGraphic 2 2825 2823 2824
play quiz setPuzzleText 2 1 "Cada palavra vai para o cesto da sua fruta."
play quiz setAnswer 3 c coco b banana a ameixa
play quiz setContainer 3 b a c
play quiz setPuzzleGraphic 3 2827 2828 2826
play quiz setPuzzleText 3 1 "Leve cada palavra ao cesto certo."
set quiz puzzleSolved solved
set quiz puzzleWrong wrong
play quiz play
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
play meadow openGizmark 1000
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
# A wrong answer buzzes and is counted in pair 0 of the record. A right one
# cheers and is counted and a little later the child may play again with
# the next data set of the scene.
procedure wrong
[
play buzz start
get port puzzleWrong 0 n
n= n+1
set port puzzleWrong 0 n
]
procedure solved
[
play cheer start
play meadow addToQueueBack 'gift'
play meadow startQueue
get port puzzleRight 0 n
n= n+1
set port puzzleRight 0 n
ask= RAlarm 3
set ask finished askAgain
play ask start
]
procedure askAgain
[
again= MsgBox "Muito bem! Jogar outra vez?" 1 Cestos
get again returnValue a
if a=1
[
relay 'ws101.mps'
]
]
