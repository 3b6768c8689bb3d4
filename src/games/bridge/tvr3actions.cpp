/*
 * Each start gives a scene object's operation a link back to the action, and the action completes
 * when that link fires. Each halt except the sealing's, which is empty, cancels the operation or
 * takes the link away. The spit action differs: it chooses its tile itself and finishes through
 * spitDone.
 */
#include "games/bridge/tvr3actions.h"

#include "games/bridge/tvr3bridge.h"
#include "games/bridge/tvr3container.h"
#include "games/bridge/tvr3dataset.h"
#include "games/bridge/tvr3pacer.h"
#include "games/bridge/tvr3scepter.h"
#include "games/bridge/tvr3tile.h"
#include "games/bridge/tvr3vuk.h"

namespace {

// The link through which an operation completes its action.
QXLinkToObj<Action> finishing(Action* action) { return QXLinkToObj<Action>(action, &Action::finish); }

}  // namespace

void TVR3OpenEyesAction::start() {
    const auto link = finishing(this);
    vuk->openEyes(&link);
}

void TVR3OpenEyesAction::halt() { vuk->cancelOpenEyes(); }

void TVR3CloseEyesAction::start() {
    const auto link = finishing(this);
    vuk->closeEyes(&link);
}

void TVR3CloseEyesAction::halt() { vuk->cancelCloseEyes(); }

void TVR3StopPacingAction::start() {
    const auto link = finishing(this);
    pacer->stop(&link);
}

void TVR3StopPacingAction::halt() { pacer->stop(nullptr); }

void TVR3SnapBackAction::start() {
    const auto link = finishing(this);
    tile->snapBack(&link);
}

// Only the link is removed; the tile itself is not told to stop.
void TVR3SnapBackAction::halt() { tile->clearDoneLink(); }

void TVR3ScepterSnapBackAction::start() {
    const auto link = finishing(this);
    scepter->snapBack(&link);
}

void TVR3ScepterSnapBackAction::halt() { scepter->cancelSnapBack(); }

void TVR3TileDropAction::start() {
    const auto link = finishing(this);
    tile->fallAway(&link);
}

void TVR3TileDropAction::halt() { tile->clearDoneLink(); }

void TVR3SpitTileAction::start() {
    // The tile is chosen before the spit because the animation depends on whether it is vertical.
    chosenTile = dataSet->pickRandomHiddenTile();
    if (!chosenTile || spitContainer->tile) {
        finish();
        return;
    }
    const QXLinkToObj<TVR3SpitTileAction> spat(this, &TVR3SpitTileAction::spitDone);
    vuk->spitTile(chosenTile->isVertical(), &spat);
}

void TVR3SpitTileAction::spitDone() {
    // The container is filled before finish, so whatever follows the action finds the tile there.
    spitContainer->put(chosenTile);
    finish();
}

void TVR3SpitTileAction::halt() {
    // Without a start no tile is chosen yet, so one is picked now. A container that already holds
    // a tile is left as it is.
    if (!chosenTile) chosenTile = dataSet->pickRandomHiddenTile();
    if (!chosenTile || spitContainer->tile) return;
    vuk->cancelSpit();
    spitContainer->put(chosenTile);
}

void TVR3SealBridgeAction::start() {
    const auto link = finishing(this);
    bridge->seal(&link);
}
