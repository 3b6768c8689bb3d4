# The number-equation demo, scene 9990 of TVR1.grp. A stone guy carries a
# magic equation. Each equation comes in through the transition and shows
# its answer two seconds later. The palette beneath offers two to four
# operators by the player level. A click on the stone guy goes back to the
# talking character. The signpost at the bottom left leads to the first
# stage of the number game.
UseResourceGroupFile TVR1.grp
demo= RScene 9990
guy= TVR1StoneGuy 9214 -1 -1 9
play guy showPose
set guy clicked leave
eyes= RAnimation 9217 -1 -1 10
play eyes show
set eyes clicked leave
eq= TVR1MagicEquation 410 268 560 312 410 330 560 372 12
set eq transitionFinished shown
sign= RAnimation 9992 -1 -1 10
play sign show
set sign clicked toStage
first= 1
second= 0
third= 0
set eq nextEquation 2 '+' 3
play eq startTransition
play demo start
set demo goToMapScene toMapPlace
wait
procedure shown
[
answerWait= RAlarm 2
set answerWait finished answer
play answerWait start
]
procedure answer
[
play eq showAnswer
nextWait= RAlarm 3
set nextWait finished nextOne
play nextWait start
]
procedure nextOne
[
if first
[
first= 0
second= 1
set eq nextEquation 9 '-' 4
]
else
[
if second
[
second= 0
third= 1
set eq nextEquation 3 '*' 4
]
else
[
if third
[
third= 0
set eq nextEquation 8 '/' 2
]
else
[
first= 1
set eq nextEquation 2 '+' 3
]
]
]
play eq startTransition
]
procedure leave
[
relay 'Talk.mps'
]
procedure toStage
[
relay 'TVR1-1.mps'
]
# A jump cheat typed in the scene names the next script.
procedure toMapPlace
[
get demo mapScene place
relay place
]
