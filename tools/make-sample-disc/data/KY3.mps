# The lock scene: the two key halves of the clue puzzles are placed from
# the toolkit, join into the key, and the key opens the lock. The scene
# plays from its creation and reports how it is left: forward to the word
# bridge once the lock has opened, to the practice map, to the sign-in or
# to the place that the map or a cheat chose.
lock= KY3Scene
set lock goForward forward
set lock gotoPracticeMap practice
set lock gotoSignIn signIn
set lock gotoMapScene mapJump
wait
procedure forward
[
relay 'TVR3-1.mps'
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
get lock mapScene next
relay next
]
