# Scene 404: the same hills at night. The record of the player keeps this
# script, so the next run comes back here.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 404
Scene 404
wait
