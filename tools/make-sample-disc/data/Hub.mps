# The dusk scene 402, run through its scene object. Group 4020 brings a
# bird that sets off when the opening ends, and a hotspot over the sun
# that makes the sun flare and chime. The signpost on the far hill,
# group 2801 of ws101.grp, leads to the meadow of ws101.mps.
UseResourceGroupFile wscommon.grp
UseResourceGroupFile ws101.grp
LoadResourceGroup 402
LoadResourceGroup 4020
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
way= RCHotSpot 396 236 468 332 0
set way zOrder 40
set way cursor 1926
set way hit toMeadow
# The opening: three seconds before the bird sets off. A click skips it.
flying= 0
birdWait= DelayAction 3
play hub addToQueueBack 'birdWait'
set hub queueFinished birdGo
play hub start
play hub startQueue
set hub goToMapScene cheatJump
wait
procedure birdGo
[
if flying=0
[
flying= 1
play bird show
play post show
# After the flight of the bird the talking character of scene 403 follows.
talkWait= RAlarm 15
set talkWait finished toTalk
play talkWait start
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
procedure sunHit
[
play sunQueue addToBack 'flare'
play sunQueue addToBack 'sunChime'
play sunQueue start
]
# A jump cheat typed in the scene names the next script.
procedure cheatJump
[
get hub mapScene jumpTo
relay jumpTo
]
