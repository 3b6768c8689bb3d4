# The dusk scene 402, where a new player starts after the sign-in. Group
# 401 of the title goes; group 4020 brings a bird that starts its flight a
# little later, and a hotspot over the sun that makes the sun flare and
# chime; group 420 a round slider whose stop a text shows and a ball the
# child drags. After a while the night follows.
Scene 402
hubUnload= UnloadResourceGroupAction 401
play hubUnload start
LoadResourceGroup 4020
bird= RAnimation 4020 -1 -1 20
play bird addFrameSound 3 4024
birdWait= RAlarm 3
set birdWait finished birdGo
play birdWait start
flare= AnimAction 4021 -1 -1 30 4022
sunChime= SoundAction 4023
sunQueue= ActionQueue
sun= RCHotSpot 120 280 220 380 0
set sun cursor 1926
set sun hit sunHit
LoadResourceGroup 420
dial= RRoundSlider 520 360 45 12
stop= RText 520 455 610 465 61 0 "0" 0 1 0 1
play stop setFont "" "" 1 400
play stop show
set dial moved onDial
ball= RDragableAnim 4201 300 400 10
play ball show
schedule 8 toNight
wait
procedure onDial
[
get dial position p
set stop caption p
]
procedure toNight
[
relay 'Noite.mps'
]
procedure birdGo
[
play bird show
]
procedure sunHit
[
play sunQueue addToBack 'flare'
play sunQueue addToBack 'sunChime'
play sunQueue start
]
