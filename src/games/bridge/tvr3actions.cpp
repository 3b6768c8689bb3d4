#include "games/bridge/tvr3actions.h"

#include "games/bridge/tvr3pacer.h"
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
