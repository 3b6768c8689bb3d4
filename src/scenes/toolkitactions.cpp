/*
 * Each start hands the scene a link to the action's own finish, so completion comes from the
 * scene; each halt withdraws that link.
 */
#include "scenes/toolkitactions.h"

#include "framework/core/qxlink.h"
#include "scenes/sscene.h"

void OpenToolkitAction::start() {
    const QXLinkToObj<Action> done(this, &Action::finish);
    scene->openToolkit(&done);
}

void OpenToolkitAction::halt() { scene->dropToolkitOpenLink(); }

void CloseToolkitAction::start() {
    const QXLinkToObj<Action> done(this, &Action::finish);
    scene->closeToolkit(&done);
}

void CloseToolkitAction::halt() { scene->dropCloseLink(); }
