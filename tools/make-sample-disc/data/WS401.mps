# The first script of the sample disc: the title scene. Its art is group
# 401 of the group file wscommon.grp.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 401
Scene 401
schedule 3 signIn
wait
# After the title the sample player signs in and goes on with the script
# named in the record of the player, Hub.mps for a new player.
procedure signIn
[
player= PData
play player SetPlayer 'Amostra'
get player curScriptName goOn
relay goOn
]
