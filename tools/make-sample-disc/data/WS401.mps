# The first script of the sample disc: the title scene. Its art is group
# 401 of the group file wscommon.grp.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 401
Scene 401
# The chime of the title.
chime= RSound 401 -1
play chime start
# While the title shows group 402 loads and three seconds pass.
# Then the sample player signs in and the script named in the record of
# the player follows, Hub.mps with the dusk scene 402 for a new player.
# The queue takes the names of the variables holding its actions.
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
player= PData
play player SetPlayer 'Amostra'
get player curScriptName goOn
relay goOn
]
