# The far bank of the river of the number-equation game, scene 9993 of
# TVR1.grp.
# The bridge of stage s, 1 to 4, leads here; its script keeps s in variable
# 200 of the world memory. This is where the tools of stages 2 to 5 are
# found: while the player has none of tool s, the tool of stage s + 1, it
# lies on the grass, to be dragged onto the satchel, which stores it in the
# toolkit; a click on the satchel opens the toolkit. The sign "SEGUIR" on
# the right leads on to stage s + 1, the sign "VOLTAR" on the left back over
# the bridge to stage s.
UseResourceGroupFile TVR1.grp
bank= RScene 9993
where= RWorldPort
get where intVariable 200 crossed
if crossed<1
[
crossed= 1
]
if crossed>4
[
crossed= 4
]
kit= RCharacter 9994 40 340 30
play kit setAnim 9995 40 340
play kit showPose
kitSpot= RCHotSpot 30 330 122 406 0
set kitSpot cursor 1926
set kitSpot zOrder 60
set kitSpot hit kitHit
play bank setToolkitCharacter 'kit'
play bank setToolkitHotspot 'kitSpot'
play bank setToolkitLightAnim 9995
play bank setToolkitZ 200
set bank toolTaken thanks
thanksChime= RSound 9124 -1
back= RCHotSpot 20 150 120 260 0
set back zOrder 40
set back cursor 1926
set back hit goBack
onward= RCHotSpot 520 150 620 260 0
set onward zOrder 40
set onward cursor 1926
set onward hit goOn
set bank goToSignin toSignIn
set bank goToMapScene toMapPlace
play bank start
get where numTools crossed n
if n=0
[
tool= 9980+crossed
play bank dropTreasure tool crossed 300 330 150 1 9124
]
wait
procedure kitHit
[
play bank toggleToolkit 200 0
]
procedure thanks
[
play thanksChime start
]
procedure goOn
[
if crossed=1
[
relay 'TVR1-2.mps'
]
if crossed=2
[
relay 'TVR1-3.mps'
]
if crossed=3
[
relay 'TVR1-4.mps'
]
if crossed=4
[
relay 'TVR1-5.mps'
]
]
procedure goBack
[
if crossed=1
[
relay 'TVR1-1.mps'
]
if crossed=2
[
relay 'TVR1-2.mps'
]
if crossed=3
[
relay 'TVR1-3.mps'
]
if crossed=4
[
relay 'TVR1-4.mps'
]
]
procedure toSignIn
[
relay 'signin.mps'
]
procedure toMapPlace
[
get bank mapScene place
relay place
]
