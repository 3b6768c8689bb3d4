# The practice map: the level selection the first time, then the places
# to practise and the number games stages. The map names the script.
practice= PracticeMap
set practice scriptSelected chosen
set practice goToSignin toSignin
play practice start
wait
procedure chosen
[
get practice mapScene next
relay next
]
procedure toSignin
[
relay 'signin.mps'
]
