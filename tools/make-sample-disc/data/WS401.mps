# The first script of the sample disc: the title scene. Its art is group
# 401 of the group file wscommon.grp.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 401
Scene 401
# The chime of the title.
chime= RSound 401 -1
play chime start
# While the title shows group 402 loads and three seconds pass.
# Then the sign-in screen follows, and after it the scene named in the
# record of the player, the dusk scene 402 in Hub.mps for a new one. The
# queue takes the names of the variables holding its actions.
duskLoad= LoadResourceGroupAction 402
titleWait= DelayAction 3
titleQueue= ActionQueue
play titleQueue addToBack 'duskLoad'
play titleQueue addToBack 'titleWait'
set titleQueue finished titleDone
play titleQueue start
wait
procedure titleDone
[
relay signin.mps
]
