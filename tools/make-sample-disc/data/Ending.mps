# The end of the game: a picture to leave and one to go on while a tune
# loops. Going on returns to the hub; leaving ends the game.
ending= EndingScene
set ending goForward goOn
set ending gotoMapScene toMapPlace
wait
procedure goOn
[
relay 'Hub.mps'
]
# A jump cheat typed in the scene names the next script.
procedure toMapPlace
[
get ending mapScene place
relay place
]
