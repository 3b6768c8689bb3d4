# The shape-stones puzzle, paired with the beetle-path game. The scene
# plays from its creation and reports how it is left: back to the last
# beetle area, forward to the hub after the treasure is stored, to the
# practice map, to the sign-in or to the place that the map or a cheat
# chose.
puzzle= KY2Scene
set puzzle goBack back
set puzzle goForward forward
set puzzle gotoPracticeMap practice
set puzzle gotoSignIn signIn
set puzzle gotoMapScene mapJump
wait
procedure back
[
relay 'TVR2-5.mps'
]
procedure forward
[
relay 'Hub.mps'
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
get puzzle mapScene next
relay next
]
