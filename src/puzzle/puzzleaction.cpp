// PuzzleAction and HideAllPuzzleGraphicsAction with their script classes.
#include "puzzle/puzzleactions.h"
#include "puzzle/rpuzzle.h"

// Start() runs before complete(), so the puzzle has already been told to play by the time the
// scene's queue hears that this action is done.
void PuzzleAction::start() {
    if (RPuzzle::current) RPuzzle::current->Start();
    complete();
}

void HideAllPuzzleGraphicsAction::start() {
    if (RPuzzle::current) RPuzzle::current->hideAllPuzzleGraphics();
    complete();
}

namespace {

Action* makePuzzleAction() { return new PuzzleAction; }
Action* makeHideAllAction() { return new HideAllPuzzleGraphicsAction; }

// Building these file-scope objects ties a script class name to its factory. The script name may
// differ from the C++ one, as "HideAllPGAction" does.
QXSR puzzleActionClass("PuzzleAction", scriptFactory<SOBPuzzleActionAdapter, makePuzzleAction>);
QXSR hideAllClass("HideAllPGAction", scriptFactory<SOBHideAllPGActionAdapter, makeHideAllAction>);

}  // namespace
