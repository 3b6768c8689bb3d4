; Scene 402: the hills at dusk, where a new player starts after the
; sign-in, with a round slider whose stop a text shows and a ball the child
; drags. After a while the night follows.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 402
Scene 402
LoadResourceGroup 420
dial= RRoundSlider 30 330 50 12
stop= RText 30 440 130 450 61 0 "0" 0 1 0 1
play stop setFont "" "" 1 400
play stop show
set dial moved onDial
ball= RDragableAnim 4201 300 400 10
play ball show
schedule 4 toNight
wait

procedure onDial
[
get dial position p
set stop caption p
]

procedure toNight
[
relay 'Noite.mps'
]
