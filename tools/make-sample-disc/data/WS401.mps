# The first script of the sample disc: the title scene. Its art is group
# 401 of the group file wscommon.grp.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 401
Scene 401
