# The first script of the sample disc: the title scene 401, run through
# its scene object. Its art is group 401 of the group file wscommon.grp.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 401
title= RScene 401
# A click anywhere skips the opening.
skip= RCHotSpot 0 0 640 480 0
set skip cursor 1924
# The chime of the title.
chime= RSound 401 -1
# While the title shows group 402 loads and three seconds pass.
# Then the sign-in screen follows, and after it the scene named in the
# record of the player, the dusk scene 402 in Hub.mps for a new one. The
# queue takes the names of the variables holding its actions.
duskLoad= LoadResourceGroupAction 402
titleWait= DelayAction 3
play title addToQueueBack 'duskLoad'
play title addToQueueBack 'titleWait'
set title queueFinished titleDone
play title start
play chime start
play title startQueue
set title goToMapScene toMapPlace
wait
procedure titleDone
[
relay signin.mps
]
# A jump cheat typed in the scene names the next script.
procedure toMapPlace
[
get title mapScene place
relay place
]
