# The first script of the sample disc: the title scene. Its art is group
# 401 of the group file wscommon.grp.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 401
Scene 401
; After the title, the sign-in screen.
pause 3
relay signin.mps
