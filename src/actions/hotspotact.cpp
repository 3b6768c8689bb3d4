/*
 * Shows or hides one screen object, found by name when a script makes the action, and completes
 * within the same call.
 */
#include "actions/hotspotact.h"

#include "engine/rvar.h"
#include "framework/media/qxtrinket.h"
#include "runtime/alerts.h"

void ShowHotSpotAction::start() {
    if (target) target->show();
    complete();
}

// Goes through start, so with a target a halt also calls complete.
void ShowHotSpotAction::halt() {
    if (target) start();
}

void HideHotSpotAction::start() {
    if (target) target->hide();
    complete();
}

void HideHotSpotAction::halt() {
    if (target) start();
}

namespace {

QXTrinket* namedHotSpot() {
    const char* name = nextActionWord();
    auto* target = dynamic_cast<QXTrinket*>(theHeap.objectNamed(name));
    // Reached when the name gives no object or one of another class; the action is still made,
    // with a null target.
    if (!target) reportScriptError("Hotspot not found!");
    return target;
}

Action* makeHide() { return new HideHotSpotAction(namedHotSpot()); }
Action* makeShow() { return new ShowHotSpotAction(namedHotSpot()); }

QXSR hideClass("HideHotSpotAction", scriptFactory<SOBHideHotSpotActionAdapter, makeHide>);
QXSR showClass("ShowHotSpotAction", scriptFactory<SOBShowHotSpotActionAdapter, makeShow>);

}  // namespace
