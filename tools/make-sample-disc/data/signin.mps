; The sign-in screen: the child types a name or picks one from the list,
; then signs in with Enter, the button "Entrar" or a double click. "Apagar"
; deletes the highlighted player.
UseResourceGroupFile wscommon.grp
LoadResourceGroup 410
; The sign-in runs through its scene object.
signin= RScene 410
play signin start
music= RBackgroundSound 4110
play music start
title= RText 0 60 640 100 85 30 "Olá! Quem é você?" 1 0 Arial 1
play title show
hint= RText 0 116 640 130 86 0 "DIGITE SEU NOME E CLIQUE EM ENTRAR." 0 1 0 1
play hint setFont "" "" 1 400
play hint show
names= RSelList 196 146 248 72
set names listBackgroundColor 80
set names highlightedBackgroundColor 81
set names normalTextColor 82
set names selectedTextColor 83
set names matchedTextColor 84
set names textFont Arial
set names textSize 20
set names entrySelected signIn
players= PData
get players numPlayers n
for n
[
get players nextEntry who
play names addListEntry who
n= n-1
]
keys= RKbdInp
set keys keyPressed onKey
enter= RPButton 216 260 4101
set enter hit signIn
erase= RPButton 328 260 4102
set erase hit erasePlayer
set signin goToMapScene toMapPlace
wait

procedure onKey
[
get keys key k
if k='Enter'
[
call signIn
]
else
[
call typed
]
]

procedure typed
[
if k='Backspace'
[
play names deleteChar
]
else
[
if k='Up'
[
play names moveHighlightUp
]
else
[
if k='Down'
[
play names moveHighlightDown
]
else
[
if ~k=1
[
play names addChar k
]
]
]
]
]

procedure erasePlayer
[
play names deleteEntry
get names notifyDeleted d
if d=1
[
get names deletedEntry gone
play players DeletePlayer gone
]
]

procedure signIn
[
get names currentEntry who
if ~who>0
[
play players SetPlayer who
get players curScriptName next
set title caption 'Olá, '+who+'!'
play music stop
greeting= RDialog 1
set greeting dialogLine 1 0 4111
set greeting dialogLine 2 0 4112
set greeting finished greeted
play greeting start
]
]

procedure greeted
[
relay next
]
# A jump cheat typed in the scene names the next script.
procedure toMapPlace
[
get signin mapScene place
relay place
]
