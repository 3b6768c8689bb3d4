# The first script of the sample disc: the title scene.
UseResourceGroupFile wscommon.grp
Scene 401
