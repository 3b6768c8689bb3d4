# Area 3 of the word-bridge game, until its scene is on the disc: the
# gap of the area with its bridge places and mist, and the Vuk, who says
# "azul". A click goes back: to the practice map in practice mode,
# else to the hub.
UseResourceGroupFile TVR3.grp
LoadResourceGroup 14952
place= RScene 14950
mist= RAmbientAnim 14954 -1 -1 2 0 0
vuk= RCharacter 14957 20 2 6
play vuk setHead 14958 30 2
play vuk showPose
word= SpeechAction 'vuk' 15407
play place addToQueueBack 'word'
# Outside practice the world memory knows the place: the bridge icon of
# the map counts it as visited.
where= RWorldPort
get where inPracticeMode practising
if practising=0
[
set where currentScene 14950
set where intVariable 106 1
]
back= RCHotSpot 0 0 640 480 0
set back cursor 1925
set back hit goBack
set place goToMapScene toMapPlace
play place start
play mist start
play place startQueue
wait
procedure goBack
[
if practising=1
[
relay 'Practice.mps'
]
if practising=0
[
relay 'Hub.mps'
]
]
# The map or a jump cheat names the next script.
procedure toMapPlace
[
get place mapScene next
relay next
]
