# Stage 4 of the number-equation game. The scene plays from its creation
# and reports how it is left: back or forward or to the practice map or
# to the sign-in or to the place that the map or a cheat chose.
stage= TVR1Scene 4
set stage goBack back
set stage goForward forward
set stage gotoPracticeMap practice
set stage gotoSignIn signIn
set stage gotoMapScene mapJump
wait
procedure back
[
relay 'TVR1-3.mps'
]
# The bridge leads to the far bank, Margem.mps, where the tool of stage
# 5 lies.
procedure forward
[
crossing= RWorldPort
set crossing intVariable 200 4
relay 'Margem.mps'
]
procedure practice
[
relay 'Practice.mps'
]
procedure signIn
[
relay 'signin.mps'
]
procedure mapJump
[
get stage mapScene next
relay next
]
