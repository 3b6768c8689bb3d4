# The figure-parts puzzle, paired with the number-equation game. The scene
# plays from its creation and reports how it is left: back to the last
# equation stage, forward to the hub after the treasure is stored, to the
# practice map, to the sign-in or to the place that the map or a cheat
# chose.
puzzle= KY1Scene
set puzzle goBack back
set puzzle goForward forward
set puzzle gotoPracticeMap practice
set puzzle gotoSignIn signIn
set puzzle gotoMapScene mapJump
wait
procedure back
[
relay 'TVR1-5.mps'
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
