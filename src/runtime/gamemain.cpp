// The game's main routine, for now: the application object in the game's
// frame style (2, the whole screen, black) and its message loop.
#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "framework/core/qxwinmain.h"

void gameMain() {
    const QXRect screen = getScreenRect();
    const QXColor black(0, 0, 0, -1);
    auto* app = new QXApp(kAppStylePopup, &screen, &black);
    app->run();
    delete app;
}
