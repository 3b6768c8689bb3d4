# Scene 403: a talking character, run through its scene object. Its art,
# voice and mouth tracks are group 403 of wscommon.grp. The scene queue
# walks the character in from the right, says a greeting and waves. A
# click on the character while it talks interrupts the queue. A click
# while it stands makes it answer. Actions take the names of the
# variables holding them.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 403
talk= RScene 403
tico= RCharacter 4030 420 190 20
set tico animateSettled 1
play tico setBody 4031 420 250
play tico setHead 4032 440 200
play tico setArms 4033 424 200
play tico setEnterRight 4034 654 190
play tico setAnim 4035 420 190
set tico clicked Pressed
walk= CharacterAction 'tico' 1
hello= SpeechAction 'tico' 4037
wave= CharacterAction 'tico' 8 4035
play wave addFrameSound 3 4036
set talk queueFinished Done
play talk addToQueueBack 'walk'
play talk addToQueueBack 'hello'
play talk addToQueueBack 'wave'
talking= 1
play talk start
play talk startQueue
# Eyes peering out of the grass lead to the number-equation demo.
UseResourceGroupFile TVR1.grp
peeper= RAnimation 9991 20 420 30
play peeper show
set peeper clicked toEquations
set talk goToMapScene toMapPlace
wait
procedure toEquations
[
relay 'Equacao.mps'
]

# The queue ended or a click interrupted it. The click that interrupts
# reaches Pressed right after this, so the character stands still for
# that click and listens again from the next turn on.
procedure Done
[
settle= RAlarm 0
set settle finished Settled
play settle start
]

procedure Settled
[
talking= 0
]

procedure Pressed
[
if talking=0
[
again= SpeechAction 'tico' 4038
play talk addToQueueBack 'again'
talking= 1
play talk startQueue
]
]
# A jump cheat typed in the scene names the next script.
procedure toMapPlace
[
get talk mapScene place
relay place
]
