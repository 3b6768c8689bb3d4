# Area 1 of the beetle-path game. The scene plays from its creation
# and reports how it is left: back down or up the stairs or to the
# practice map or to the sign-in or to the place that the map or a cheat
# chose.
area= TVR2Scene 1
set area goBack back
set area goForward forward
set area gotoPracticeMap practice
set area gotoSignIn signIn
set area gotoMapScene mapJump
wait
procedure back
[
relay 'Hub.mps'
]
procedure forward
[
relay 'TVR2-2.mps'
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
