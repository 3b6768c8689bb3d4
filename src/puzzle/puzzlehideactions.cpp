// The hiding actions and AnimateAnswerAction with their script classes.
#include "engine/rvar.h"
#include "objects/ranimation.h"
#include "puzzle/puzzleactions.h"
#include "puzzle/ranswer.h"
#include "puzzle/rpuzzle.h"
#include "puzzle/rpuzzlegraphic.h"
#include "runtime/alerts.h"
#include "runtime/eventq.h"

namespace {

// Compares addresses only and does not look into the item, so it can be asked about an object that
// has been deleted meanwhile.
template <class T>
bool isListed(QXList<T>& list, const T* item) {
    for (auto* e = list.head; e; e = e->next)
        if (e->item == item) return true;
    return false;
}

}  // namespace

// The hiding itself sits in halt(); start() adds only the completion. The other hiding actions
// below are built the same way.
void HideAnswerAction::start() {
    halt();
    complete();
}

void HideAnswerAction::halt() {
    if (RPuzzle::current) RPuzzle::current->hideAnswers();
}

void HideAnswerTextAction::start() {
    halt();
    complete();
}

void HideAnswerTextAction::halt() {
    if (RPuzzle::current) RPuzzle::current->hideAnswerTexts();
}

void HidePuzzleTextAction::start() {
    halt();
    complete();
}

void HidePuzzleTextAction::halt() {
    if (RPuzzle::current) RPuzzle::current->hidePuzzleTexts();
}

void HidePuzzleGraphicAction::start() {
    halt();
    complete();
}

void HidePuzzleGraphicAction::halt() {
    // The script may have deleted the picture since this action was made, so it is looked up
    // before it is used.
    if (graphic && isListed(RPuzzleGraphic::all, graphic)) graphic->hide();
}

// ---- AnimateAnswerAction ---------------------------------------------------------

AnimateAnswerAction::~AnimateAnswerAction() {
    // Both the tile and the event queue can hold a link to this action, and either would call into
    // freed memory later.
    takeLinkBack();
    EventQ::cancelLinksTo(this);
}

RAnswer* AnimateAnswerAction::livePiece() const { return piece && isListed(RAnswer::all, piece) ? piece : nullptr; }

void AnimateAnswerAction::takeLinkBack() {
    RAnswer* p = livePiece();
    // Clears the tile's link only if it leads to this action, so one that another action has set
    // on the same tile since then stays.
    if (p && p->tile && p->tile->pauseLink && p->tile->pauseLink->target() == this) p->setTileEndLink(nullptr);
}

void AnimateAnswerAction::start() {
    RAnswer* p = livePiece();
    if (!p || !p->tile) {
        complete();
        return;
    }
    p->resumeTile();
    const QXLinkToObj<AnimateAnswerAction> ended(this, &AnimateAnswerAction::tileEnded);
    p->setTileEndLink(&ended);
}

void AnimateAnswerAction::halt() {
    takeLinkBack();
    EventQ::cancelLinksTo(this);
}

void AnimateAnswerAction::tileEnded() {
    // Taken back before completing, so a later pause of the tile cannot complete this action a
    // second time.
    takeLinkBack();
    complete();
}

namespace {

Action* makeHideAnswer() { return new HideAnswerAction; }
Action* makeHideAnswerText() { return new HideAnswerTextAction; }
Action* makeHidePuzzleText() { return new HidePuzzleTextAction; }

QXScriptableObject* makeAnimateAnswer() {
    const char* name = nextActionWord();
    QXScriptableObject* object = theHeap.objectNamed(name);
    auto* piece = dynamic_cast<RAnswer*>(object);
    // Only an object of another type is refused. A name that finds nothing gives a null piece, and
    // the action then completes as soon as it starts.
    if (object && !piece) {
        reportScriptError("Invalid RAnswer sent to AnimateAnswerAction.");
        return nullptr;
    }
    auto* adapter = new SOBAnimateAnswerActionAdapter;
    adapter->adopt(new AnimateAnswerAction(piece));
    return adapter;
}

QXScriptableObject* makeHidePuzzleGraphic() {
    auto* graphic = dynamic_cast<RPuzzleGraphic*>(theHeap.objectNamed(nextActionWord()));
    // Stricter than makeAnimateAnswer(): an unknown name and a wrong type both end here.
    if (!graphic) {
        reportScriptError("Invalid RPuzzleGraphic sent to HidePuzzleGraphicAction.");
        return nullptr;
    }
    auto* adapter = new SOBHidePuzzleGraphicActionAdapter;
    adapter->adopt(new HidePuzzleGraphicAction(graphic));
    return adapter;
}

QXSR hideAnswerClass("HideAnswerAction", scriptFactory<SOBHideAnswerActionAdapter, makeHideAnswer>);
QXSR hideAnswerTextClass("HideAnswerTextAction", scriptFactory<SOBHideAnswerTextActionAdapter, makeHideAnswerText>);
// This class and HidePuzzleGraphicAction read a name from the script, so they register a function
// of their own instead of scriptFactory.
QXSR animateAnswerClass("AnimateAnswerAction", makeAnimateAnswer);
QXSR hidePuzzleTextClass("HidePuzzleTextAction", scriptFactory<SOBHidePuzzleTextActionAdapter, makeHidePuzzleText>);
QXSR hidePuzzleGraphicClass("HidePuzzleGraphicAction", makeHidePuzzleGraphic);

}  // namespace
