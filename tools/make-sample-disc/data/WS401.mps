# The first script of the sample disc: the title scene. Its art is group
# 401 of the group file wscommon.grp.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 401
Scene 401
# While the title shows group 402 loads and three seconds pass.
# Then group 401 goes and the sign-in screen follows; the dusk scene 402
# comes after the sign-in. The queue takes the names of the variables
# holding its actions.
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
titleUnload= UnloadResourceGroupAction 401
play titleUnload start
relay signin.mps
]
