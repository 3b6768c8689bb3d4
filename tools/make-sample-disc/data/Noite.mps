# Scene 404: the same hills at night. The record of the player keeps this
# script, so the next run comes back here. The groups of the title and of
# the dusk go.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 404
Scene 404
UnloadResourceGroup 401
UnloadResourceGroup 402
UnloadResourceGroup 4020
wait
