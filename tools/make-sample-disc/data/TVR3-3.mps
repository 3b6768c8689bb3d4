# Area 3 of the word-bridge game. The scene plays from its creation
# and reports how it is left: back or forward or to the practice map or
# to the sign-in or to the place that the map or a cheat chose.
bridge= TVR3Scene 3
set bridge goBack back
set bridge goForward forward
set bridge gotoPracticeMap practice
set bridge gotoSignIn signIn
set bridge gotoMapScene mapJump
wait
procedure back
[
relay 'TVR3-2.mps'
]
procedure forward
[
relay 'TVR3-4.mps'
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
get bridge mapScene next
relay next
]
