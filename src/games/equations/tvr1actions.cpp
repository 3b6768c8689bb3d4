/*
 * Wraps operations of the scene's pieces as queueable actions. Most start methods bind a link to
 * one of the action's own methods, set the piece going and return; the link later calls complete.
 * Burning a tile and hiding the table end within start, and the stone guy is handed the action's
 * done link directly. The flight and the turn build their animations anew at each start and own
 * them, while the table, equation, bridge and stone guy are borrowed and may be null.
 */
#include "games/equations/tvr1actions.h"

#include "games/equations/tvr1bridge.h"
#include "games/equations/tvr1equation.h"
#include "games/equations/tvr1stoneguy.h"
#include "games/equations/tvr1table.h"
#include "objects/ralarm.h"
#include "objects/ranimation.h"

namespace {

constexpr int16_t kFlyingBerry[5] = {9129, 9112, 9113, 9111, 9204};
constexpr int16_t kTurningTile[5] = {9178, 9177, 9179, 9180, 9144};

// Stage indexes 0 to 4; any other reads as the first stage's.
int32_t stageSlot(int32_t stageIndex) { return stageIndex >= 0 && stageIndex < 5 ? stageIndex : 0; }

// A hidden animation in front of the stage, for an action to play.
RAnimation* newActionAnim(int16_t id) {
    RAnimation* anim = new RAnimation(id, 0, 0);
    QXScriptableObject::setClass(anim, "RAnimation");
    anim->setZ(22);
    anim->hide();
    return anim;
}

}  // namespace

int16_t flyingBerryAnimId(int32_t stageIndex) { return kFlyingBerry[stageSlot(stageIndex)]; }
int16_t turningTileAnimId(int32_t stageIndex) { return kTurningTile[stageSlot(stageIndex)]; }

// ---- berry flight ------------------------------------------------------------------

BerryFlightAction::BerryFlightAction(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int16_t stageIndex)
    : fromX(fromX), fromY(fromY), toX(toX), toY(toY), stageIndex(stageIndex) {}

// The flight goes first because it holds a plain pointer to the berry animation. It never deletes
// that animation, so the berry has to be freed here.
BerryFlightAction::~BerryFlightAction() {
    delete flight;
    delete berry;
}

void BerryFlightAction::start() {
    halted = 0;
    // Same order as in the destructor: the old flight must be gone before the berry it points to
    // is replaced.
    delete flight;
    flight = nullptr;
    delete berry;
    berry = newActionAnim(flyingBerryAnimId(stageIndex));
    flight = new TVR1BerryFlight(berry);
    QXScriptableObject::setClass(flight, "TVR1BerryFlight");
    const QXLinkToObj<BerryFlightAction> done(this, &BerryFlightAction::flightFinished);
    // Bound before fly, although the event comes only from a later tick, after ten steps of at
    // least 6 ticks each.
    flight->bindEvent("finished", &done, nullptr);
    flight->fly(fromX, fromY, toX, toY);
}

void BerryFlightAction::flightFinished() {
    if (!halted) complete();
}

// ---- landing -----------------------------------------------------------------------

BerryLandingAction::BerryLandingAction(RAnimation* landing, int16_t waveId, int32_t x, int32_t y,
                                       int32_t centreOnLast)
    : AnimAction(landing, waveId), x(x), y(y), centreOnLast(centreOnLast) {}

void BerryLandingAction::start() {
    if (anim) {
        // Frames count from 1, so frameCount() is the last picture. The seek must precede
        // bounds(), which measures the picture now current.
        anim->seekFrame(centreOnLast ? anim->frameCount() : 1);
        const QXRect b = anim->bounds();
        // A picture 40 wide and 30 high centred on (200, 100) gets its top left corner at (180,
        // 85).
        anim->moveTo(x - b.width() / 2, y - b.height() / 2);
    }
    AnimAction::start();
}

// ---- turning and burning -------------------------------------------------------------

TurnTileAction::TurnTileAction(int16_t number, char letter, int32_t separatorAfter, TVR1Table* table,
                               int16_t stageIndex)
    : table(table), number(number), stageIndex(stageIndex), letter(letter), separatorAfter(separatorAfter) {}

// The action playing the animation is deleted before the animation itself.
TurnTileAction::~TurnTileAction() {
    delete turnAction;
    delete turnAnim;
}

void TurnTileAction::start() {
    halted = 0;
    delete turnAction;
    turnAction = nullptr;
    delete turnAnim;
    turnAnim = newActionAnim(turningTileAnimId(stageIndex));
    turnAnim->rewind();
    if (table) {
        // The table has ten cells a row. With a baseNumber of 101, number 147 gives i = 46, so
        // column 6 and row 4, both counted from 0. The number must not lie below baseNumber, or
        // the cell falls outside the grid.
        const int32_t i = number - table->baseNumber;
        turnAnim->moveTo(i % 10 * table->cellSize + table->gridLeft, i / 10 * table->cellSize + table->gridTop);
    }
    turnAction = new AnimAction(turnAnim, kTurnSound);
    const QXLinkToObj<TurnTileAction> done(this, &TurnTileAction::turnDone);
    turnAction->setDoneLink(&done);
    turnAction->start();
}

void TurnTileAction::turnDone() {
    // Done even after a halt, so the table still gets its turned tile; the flag holds back only
    // the completion.
    if (table) table->addTurnedTile(number, letter, separatorAfter);
    if (!halted) complete();
}

void BurnTileAction::start() {
    if (table) table->burnTile(number);
    complete();
}

// ---- the equation ----------------------------------------------------------------------

RevealAnswerAction::RevealAnswerAction(TVR1MagicEquation* equation) : equation(equation), alarm(new RAlarm(0)) {}

RevealAnswerAction::~RevealAnswerAction() { delete alarm; }

void RevealAnswerAction::start() {
    if (equation) equation->showAnswer();
    alarm->setSeconds(kSeconds);
    // Linked afresh at each start, because halt takes the link away. The alarm itself is made
    // once, in the constructor, and reused.
    const QXLinkToObj<RevealAnswerAction> fired(this, &RevealAnswerAction::alarmFired);
    alarm->setDoneLink(&fired);
    alarm->start();
}

// The alarm is not stopped; without its link it simply has nobody to report to.
void RevealAnswerAction::halt() { alarm->setDoneLink(nullptr); }

void RevealAnswerAction::alarmFired() { complete(); }

void HideNumberTableAction::start() {
    if (table) table->hide();
    finish();
}

EquationTransitionAction::~EquationTransitionAction() { stopListening(); }

// Binding null releases the event. The flag makes repeated calls harmless and leaves the event
// alone when this action never bound it.
void EquationTransitionAction::stopListening() {
    if (listening && equation) equation->bindEvent("transitionFinished", nullptr, nullptr);
    listening = 0;
}

void EquationTransitionAction::start() {
    if (!equation) {
        complete();
        return;
    }
    const QXLinkToObj<EquationTransitionAction> finished(this, &EquationTransitionAction::transitionFinished);
    // Bound before startTransition, so an end reported during that call is not missed. The flag is
    // set only if the binding succeeded.
    listening = equation->bindEvent("transitionFinished", &finished, nullptr) != 0;
    equation->startTransition();
}

void EquationTransitionAction::transitionFinished() {
    stopListening();
    complete();
}

void EquationTransitionAction::halt() {
    stopListening();
    complete();
}

// ---- the bridge --------------------------------------------------------------------------

BridgeRiseAction::~BridgeRiseAction() {
    // The bridge is not owned and may live on, so it must not keep a link to a destroyed action.
    if (listening && bridge) bridge->bindEvent("finished", nullptr, nullptr);
}

void BridgeRiseAction::start() {
    if (!bridge) {
        complete();
        return;
    }
    const QXLinkToObj<BridgeRiseAction> risen(this, &BridgeRiseAction::risen);
    listening = bridge->bindEvent("finished", &risen, nullptr) != 0;
    bridge->build();
}

void BridgeRiseAction::halt() {
    // Only the listening ends. The bridge goes on rising and marks itself as built in its own
    // buildDone.
    if (listening && bridge) bridge->bindEvent("finished", nullptr, nullptr);
    listening = 0;
}

void BridgeRiseAction::risen() {
    if (bridge) bridge->bindEvent("finished", nullptr, nullptr);
    listening = 0;
    complete();
}

// ---- the stone guy -------------------------------------------------------------------------

void StoneGuyAction::start() {
    // The stone guy receives doneLink itself, so reporting the end is left to him and complete is
    // not called on this path.
    if (stoneGuy) (stoneGuy->*move)(doneLink);
    else complete();
}

void StoneGuyAction::halt() {
    if (stoneGuy) (stoneGuy->*stop)();
}

// The four subclasses differ only in this pair of member functions. The stop must belong to the
// same movement as the move, since halt uses it to settle what start began.
SGOpenEyesAction::SGOpenEyesAction(TVR1StoneGuy* g)
    : StoneGuyAction(g, &TVR1StoneGuy::openEyes, &TVR1StoneGuy::stopOpeningEyes) {}
SGCloseEyesAction::SGCloseEyesAction(TVR1StoneGuy* g)
    : StoneGuyAction(g, &TVR1StoneGuy::closeEyes, &TVR1StoneGuy::stopClosingEyes) {}
SGOpenMouthAction::SGOpenMouthAction(TVR1StoneGuy* g)
    : StoneGuyAction(g, &TVR1StoneGuy::openMouth, &TVR1StoneGuy::stopOpeningMouth) {}
SGCloseMouthAction::SGCloseMouthAction(TVR1StoneGuy* g)
    : StoneGuyAction(g, &TVR1StoneGuy::closeMouth, &TVR1StoneGuy::stopClosingMouth) {}
