# Area 2 of the beetle-path game, a preview until the beetle scene is
# on the disc: the meadow and board of the area, the Plindo greeting from the
# top, the flowers above the board and the stairs still rolled up. A
# click goes back to the practice map while practising, else to the hub.
UseResourceGroupFile TVR2-2P.grp
UseResourceGroupFile TVR2.grp
LoadResourceGroup 13401
view= RScene 13407
plindo= RCharacter 13417 -1 -1 7
play plindo setBody 13417 -1 -1
play plindo setHead 13425 -1 -1
play plindo showPose
eyes= RAnimation 13442 -1 -1 9
play eyes show
play eyes play
flower1= RAnimation 13728 -1 -1 12
play flower1 show
flower2= RAnimation 13729 -1 -1 12
play flower2 show
stairsTop= RAnimation 13774 -1 -1 11
play stairsTop show
hello= SpeechAction 'plindo' 13600
play view addToQueueBack 'hello'
where= RWorldPort
back= RCHotSpot 0 0 640 480 0
set back cursor 1925
set back hit leave
set view goToMapScene toMapPlace
play view start
play view startQueue
wait
procedure leave
[
get where inPracticeMode p
if p=1
[
relay 'Practice.mps'
]
if p=0
[
relay 'Hub.mps'
]
]
# A jump cheat typed in the scene names the next script.
procedure toMapPlace
[
get view mapScene place
relay place
]
