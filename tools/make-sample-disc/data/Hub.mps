# The dusk scene 402, where a new player starts after the sign-in, run
# through its scene object. Group 4020 brings a bird that sets off when
# the opening ends, and a hotspot over the sun that makes the sun flare
# and chime. Group 4030 brings the film reel and the ambient life, group
# 420 a round slider whose stop a text shows and a ball the child drags.
# The signpost on the left, group 2801 of ws101.grp, leads to the meadow
# of ws101.mps. The balloon "OI!" over the far hill leads to the talking
# character of scene 403. The boards "FIM" and "TREINO" in the top right
# corner lead to the ending and the practice map, the sign with the equals
# sign on the near hill to the first stage of the number-equation game,
# the sign with the beetle beside it to the first area of the beetle-path
# game, the plank sign left of them, from the word-bridge group file, to
# the first area of the word bridge, the sign with a stone figure further
# on to the figure-parts puzzle, the sign with a gold star past the ball
# to the shape-stones puzzle, the sign with the padlock on the far hill to
# the lock scene.
# The beetle tools are found here, see below.
# Where the tools of the number game are found: the tool of stage 1 is the
# prize of the puzzle of the meadow behind the signpost; the tool of each
# later stage lies on the far bank that the bridge of the stage before
# leads to, Margem.mps.
UseResourceGroupFile wscommon.grp
UseResourceGroupFile ws101.grp
LoadResourceGroup 402
LoadResourceGroup 4020
LoadResourceGroup 4030
LoadResourceGroup 420
LoadResourceGroup 2801
hub= RScene 402
bird= RAnimation 4020 -1 -1 20
play bird addFrameSound 3 4024
post= RAnimation 2801 -1 -1 25
flare= AnimAction 4021 -1 -1 30 4022
sunChime= SoundAction 4023
sunQueue= ActionQueue
sun= RCHotSpot 120 280 220 380 0
set sun cursor 1926
set sun hit sunHit
# The Gizmark character opens the Gizmark; the world memory knows this
# place is the hub.
UseResourceGroupFile Gizmark.grp
where= RWorldPort
set where currentScene 402
set where intVariable 100 1
gizmo= RAnimation 14101 -1 -1 60
set gizmo cursor 1926
play gizmo show
set gizmo clicked openGizmo
set hub goToSignin toSignIn
set hub goToMapScene toMapPlace
way= RCHotSpot 12 290 84 386 0
set way zOrder 40
set way cursor 1926
set way hit toMeadow
# The film reel plays the opening movie, and a click during it asks
# first. A firefly blinks for ever, a shooting star crosses every 5 s.
reel= RAnimation 4030 -1 -1 40
film= MovieAction abertura.smk 0 0 0 1
set film warnOnInterrupt 1
reelSpot= RCHotSpot 576 400 624 448 0
set reelSpot cursor 1926
set reelSpot zOrder 50
set reelSpot hit reelHit
firefly= RAmbientAnim 4031 -1 -1 15 0 4033
star= RAmbientAnim 4032 -1 -1 15 5 0
dial= RRoundSlider 440 370 45 12
stop= RText 440 462 530 472 61 0 "0" 0 1 0 1
play stop setFont "" "" 1 400
set dial moved onDial
ball= RDragableAnim 4201 300 400 10
# The opening: three seconds before the bird sets off. A click skips it.
flying= 0
birdWait= DelayAction 3
play hub addToQueueBack 'birdWait'
set hub queueFinished birdGo
play hub start
play reel show
play firefly start
play star start
play stop show
play ball show
play hub startQueue
# Two ways out in the top right corner: the ending and the practice map;
# the signs on the near hill lead to the number-equation game and the
# figure-parts puzzle, the balloon to the talking character.
toTalkSpot= RCHotSpot 330 236 394 288 0
set toTalkSpot zOrder 40
set toTalkSpot cursor 1926
set toTalkSpot hit toTalk
toEnd= RCHotSpot 480 8 550 58 0
set toEnd zOrder 40
set toEnd cursor 1926
set toEnd hit toEnding
toPractice= RCHotSpot 560 8 630 58 0
set toPractice zOrder 40
set toPractice cursor 1926
set toPractice hit toPracticeMap
numbers= RCHotSpot 100 398 148 462 0
set numbers zOrder 40
set numbers cursor 1926
set numbers hit toNumbers
beetleSign= RCHotSpot 170 398 218 462 0
set beetleSign zOrder 40
set beetleSign cursor 1926
set beetleSign hit toBeetles
figures= RCHotSpot 240 398 288 462 0
set figures zOrder 40
set figures cursor 1926
set figures hit toFigures
lockSign= RCHotSpot 500 250 548 314 0
set lockSign zOrder 40
set lockSign cursor 1926
set lockSign hit toLock
shapes= RCHotSpot 340 398 388 462 0
set shapes zOrder 40
set shapes cursor 1926
set shapes hit toShapes
UseResourceGroupFile TVR3.grp
bridgeSign= RAnimation 14949 -1 -1 35
play bridgeSign show
words= RCHotSpot 52 412 96 466 0
set words zOrder 40
set words cursor 1926
set words hit toWords
# The beetle tools 5 to 9, one for each area of the beetle-path game: a
# new player finds one of each here, once: script integer 110 remembers
# it. A player who has used up the tool of an area not yet solved finds
# another here.
get where intVariable 110 given
if given=0
[
set where numTools 5 1
set where numTools 6 1
set where numTools 7 1
set where numTools 8 1
set where numTools 9 1
set where intVariable 110 1
]
beetleArea= 5
for beetleArea
[
beetleTool= beetleArea+4
get where numTools beetleTool held
get where armsDown beetleArea solved
if held=0
[
if solved=0
[
set where numTools beetleTool 1
]
]
beetleArea= beetleArea-1
]
# The word-bridge tools 10 to 14, one for each area of the word bridge:
# a new player finds one of each here, once: script integer 111 remembers
# it. A player who has used up the tool of an area whose bridge is still
# open finds another here.
get where intVariable 111 wordsGiven
if wordsGiven=0
[
set where numTools 10 1
set where numTools 11 1
set where numTools 12 1
set where numTools 13 1
set where numTools 14 1
set where intVariable 111 1
]
bridgeArea= 5
for bridgeArea
[
bridgeTool= bridgeArea+9
get where numTools bridgeTool kept
get where TVR3BridgeSealed bridgeArea sealed
if kept=0
[
if sealed=0
[
set where numTools bridgeTool 1
]
]
bridgeArea= bridgeArea-1
]
wait
procedure onDial
[
get dial position p
set stop caption p
]
procedure birdGo
[
if flying=0
[
flying= 1
play bird show
play post show
]
]
procedure toTalk
[
relay 'Talk.mps'
]
procedure toMeadow
[
relay 'ws101.mps'
]
procedure toNumbers
[
relay 'TVR1-1.mps'
]
procedure toBeetles
[
relay 'TVR2-1.mps'
]
procedure toFigures
[
relay 'KY1.MPS'
]
procedure toLock
[
relay 'KY3.mps'
]
procedure toShapes
[
relay 'KY2.mps'
]
procedure toWords
[
relay 'TVR3-1.mps'
]
procedure sunHit
[
play sunQueue addToBack 'flare'
play sunQueue addToBack 'sunChime'
play sunQueue start
]
procedure reelHit
[
play film start
]
procedure toEnding
[
relay 'Ending.mps'
]
procedure toPracticeMap
[
relay 'Practice.mps'
]
procedure openGizmo
[
play hub openGizmark 1000
]
procedure toSignIn
[
relay 'signin.mps'
]
procedure toMapPlace
[
get hub mapScene place
relay place
]
