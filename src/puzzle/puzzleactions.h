// The puzzle's actions, for the scene's action queues: start the current
// puzzle, hide its placed pieces, their texts, the puzzle texts, one puzzle
// picture or all of them, and play one piece's tile animation. All but
// AnimateAnswerAction work and complete inside their start; with no current
// puzzle those that work on it do nothing and complete as their start
// would. AnimateAnswerAction completes when the tile reaches its end, after
// the next update of the window.
#pragma once

#include <cstdint>

#include "actions/action.h"

class RAnswer;
class RPuzzleGraphic;

// Start and halt: play the current puzzle and complete.
class PuzzleAction : public Action {
public:
    void start() override;
    void halt() override { start(); }
};

// Start and halt: hide every puzzle picture and complete.
class HideAllPuzzleGraphicsAction : public Action {
public:
    void start() override;
    void halt() override { start(); }
};

// Start: hide the placed pieces and complete; halt: only hide.
class HideAnswerAction : public Action {
public:
    void start() override;
    void halt() override;
};

// Start: hide the text of every piece and complete; halt: only hide.
class HideAnswerTextAction : public Action {
public:
    void start() override;
    void halt() override;
};

// Start: hide every puzzle text and complete; halt: only hide.
class HidePuzzleTextAction : public Action {
public:
    void start() override;
    void halt() override;
};

// Start: hide its picture and complete; halt: only hide.
class HidePuzzleGraphicAction : public Action {
public:
    explicit HidePuzzleGraphicAction(RPuzzleGraphic* graphic) : graphic(graphic) {}
    void start() override;
    void halt() override;

    RPuzzleGraphic* graphic = nullptr;  // not owned
};

// Start: resume the piece's tile and complete at its end (a piece that is
// gone or has no tile completes at once). Halt: nothing but taking its
// link back from the tile.
class AnimateAnswerAction : public Action {
public:
    explicit AnimateAnswerAction(RAnswer* piece) : piece(piece) {}
    ~AnimateAnswerAction() override;
    void start() override;
    void halt() override;
    void tileEnded();

    RAnswer* piece = nullptr;  // not owned

private:
    // The live piece, or null when the script dropped it.
    RAnswer* livePiece() const;
    void takeLinkBack();
};

class SOBPuzzleActionAdapter : public SOBActionAdapter {};
class SOBHideAllPGActionAdapter : public SOBActionAdapter {};
class SOBHideAnswerActionAdapter : public SOBActionAdapter {};
class SOBHideAnswerTextActionAdapter : public SOBActionAdapter {};
class SOBAnimateAnswerActionAdapter : public SOBActionAdapter {};
class SOBHidePuzzleTextActionAdapter : public SOBActionAdapter {};
class SOBHidePuzzleGraphicActionAdapter : public SOBActionAdapter {};
