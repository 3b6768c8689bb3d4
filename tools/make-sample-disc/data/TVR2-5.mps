# Area 5 of the beetle-path game. The scene plays from its creation
# and reports how it is left: back down or up the stairs or to the
# practice map or to the sign-in or to the place that the map or a cheat
# chose.
area= TVR2Scene 5
set area goBack back
set area goForward forward
set area gotoPracticeMap practice
set area gotoSignIn signIn
set area gotoMapScene mapJump
wait
procedure back
[
relay 'TVR2-4.mps'
]
# The stairs of the last area lead on to the shape-stones puzzle.
procedure forward
[
relay 'KY2.mps'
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
get area mapScene next
relay next
]
