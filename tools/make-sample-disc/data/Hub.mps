# Scene 402: the hills at dusk, where a new player starts after the title.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 402
Scene 402
schedule 4 toNight
wait
procedure toNight
[
relay 'Noite.mps'
]
