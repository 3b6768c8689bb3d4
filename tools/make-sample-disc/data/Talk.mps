# Scene 403: a talking character. Its art, voice and mouth tracks are group
# 403 of wscommon.grp. A queue walks the character in from the right, says
# a greeting and waves; a click on the character while it talks halts the
# queue, a click while it stands makes it answer. Actions and queues take
# the names of the variables holding their objects.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 403
Scene 403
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
q= ActionQueue
set q finished Done
play q addToBack 'walk'
play q addToBack 'hello'
play q addToBack 'wave'
talking= 1
play q start
# Eyes peering out of the grass lead to the number-equation demo.
UseResourceGroupFile TVR1.grp
peeper= RAnimation 9991 20 420 30
play peeper show
set peeper clicked toEquations
wait
procedure toEquations
[
relay 'Equacao.mps'
]

procedure Done
[
talking= 0
]

procedure Pressed
[
if talking
[
play q halt
talking= 0
]
else
[
again= SpeechAction 'tico' 4038
play q addToBack 'again'
talking= 1
play q start
]
]
