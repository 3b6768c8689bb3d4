/*
 * Lets the player pick a level for several games on a grid of buttons, one column per level, and
 * writes the picks to the player record when the panel is destroyed. LevelButton::hit passes its
 * row and column to selectLevel, which moves the marking within the row; done hides the panel and
 * fires the link. LevelScene wraps the same panel as a scene of its own and raises goToFirstScene
 * when it finishes. One speech plays at a time, and a 30 s alarm repeats the reminder.
 */
#include "scenes/levelscn.h"

#include "framework/media/qxtwindow.h"
#include "objects/ralarm.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"
#include "runtime/helpers.h"
#include "runtime/mouseblocker.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "scenes/scenebackground.h"
#include "scenes/shellparts.h"

QXColor gLevelScenePalette[kPaletteSize];

namespace {

const QXColor kLevelSceneBlack(0, 0, 0, -1);

}  // namespace

// ---- LevelButton --------------------------------------------------------------

LevelButton::LevelButton(int32_t x, int32_t y, int32_t z_, int16_t picture, int32_t row_, int32_t column_,
                         LevelScn* owner_)
    : RPButton(QXPoint{x, y}, picture, gameWindow), row(row_), column(column_), owner(owner_) {
    setZ(z_);
    show();
    const QXLinkToObj<LevelButton> l(this, &LevelButton::hit);
    setHitLink(&l);
}

void LevelButton::hit() {
    if (owner) owner->selectLevel(row, column);
}

// ---- LevelScn -----------------------------------------------------------------

int32_t LevelScn::columnOfLevel(int32_t level) {
    // Clamps out-of-range levels: 0 gives column 0, and 6 gives column 3.
    if (level < 1) level = 1;
    if (level > 4) level = 4;
    return level - 1;
}

LevelScn::LevelScn(int32_t z, const QXLink* link, int32_t inGizmark) {
    ResourceRegistry::openGroupFile("Ls.grp");
    ResourceRegistry::loadGroup(14115);
    QXLink::store(doneLink, link);
    background = shell::stillPicture(14115, 0, 0, z);
    doneButton = new RPButton(QXPoint{11111, 11111}, inGizmark ? 14121 : 14120, gameWindow);
    QXScriptableObject::setClass(doneButton, "RPButton");
    doneButton->setZ(z + 1);
    doneButton->show();
    const QXLinkToObj<LevelScn> doneHit(this, &LevelScn::done);
    const QXLinkToObj<LevelScn> press(this, &LevelScn::pressed);
    doneButton->setHitLink(&doneHit);
    doneButton->setPressLink(&press);
    for (int g = 0; g < kLevelRows; ++g) {
        // Without a player each row starts at level 1.
        stored_[g] = playerDB ? playerDB->getLevel(g) : 1;
        chosen[g] = columnOfLevel(stored_[g]);
        for (int c = 0; c < kLevelColumns; ++c) {
            LevelButton* b = new LevelButton(gridX(c), gridY(g), z + 1, static_cast<int16_t>(14116 + c), g, c, this);
            QXScriptableObject::setClass(b, "LevelButton");
            b->setPressLink(&press);
            buttons[g][c] = b;
        }
        // The current choice is marked by frame 3 with touchy off; selectLevel keeps exactly one
        // such button in a row.
        buttons[g][chosen[g]]->setTouchy(0);
        buttons[g][chosen[g]]->seekFrame(3);
    }
    reminder = new RAlarm(30);
    const QXLinkToObj<LevelScn> remindLink(this, &LevelScn::remind);
    reminder->setDoneLink(&remindLink);
    reminder->start();
    if (playerDB && playerDB->practice) practiceSign = shell::stillPicture(20813, 11111, 11111, z + 1);
    playSpeech(inGizmark ? 14128 : 14125);
}

LevelScn::~LevelScn() {
    EventQ::cancelLinksTo(this);
    // Writes a row if the player picked in it or its stored level lies in 1 to 4. A stored 6 is
    // shown in column 3 but stays 6 in the record unless a button was hit; otherwise merely
    // opening the panel would turn it into 4.
    if (playerDB)
        for (int g = 0; g < kLevelRows; ++g)
            if (picked_[g] || columnOfLevel(stored_[g]) == stored_[g] - 1)
                playerDB->setLevel(static_cast<int16_t>(chosen[g] + 1), g);
    shell::drop(background);
    shell::drop(practiceSign);
    for (auto& row : buttons)
        for (LevelButton*& b : row) {
            // The button may outlive this panel until its deferred deletion; without an owner its
            // hit does nothing.
            if (b) b->owner = nullptr;
            shell::drop(b);
        }
    shell::drop(doneButton);
    shell::dropSound(speech);
    if (reminder) {
        // Unhooked and stopped first, so that the alarm cannot call remind while it waits for
        // deletion.
        reminder->setDoneLink(nullptr);
        reminder->running = 0;
        releaseForDeletion(reminder);
        reminder = nullptr;
    }
    delete doneLink;
    doneLink = nullptr;
    ResourceRegistry::unloadGroup(14115);
    ResourceRegistry::closeGroupFile("Ls.grp");
}

void LevelScn::selectLevel(int32_t g, int32_t c) {
    if (g < 0 || g >= kLevelRows || c < 0 || c >= kLevelColumns) return;
    const int32_t previous = chosen[g];
    buttons[g][c]->setTouchy(0);
    buttons[g][c]->seekFrame(3);
    // Hitting the current choice again must skip this, or the button just marked would be
    // unmarked.
    if (previous != c) {
        buttons[g][previous]->setTouchy(1);
        buttons[g][previous]->seekFrame(1);
    }
    chosen[g] = c;
    picked_[g] = true;
}

void LevelScn::restartReminder() {
    // The full 30 s are set again before starting, so a press puts the next reminder off.
    reminder->seconds = 30;
    reminder->start();
}

void LevelScn::pressed() {
    playSpeech(14106);
    restartReminder();
}

void LevelScn::remind() {
    playSpeech(14126);
    restartReminder();
}

void LevelScn::done() {
    background->hide();
    if (practiceSign) practiceSign->hide();
    for (auto& row : buttons)
        for (LevelButton* b : row) b->hide();
    doneButton->hide();
    // Stays last, because the receiver may delete this panel during the call, as
    // Gizmark::panelClosed does.
    QXLink::fire(doneLink);
}

void LevelScn::playSpeech(int32_t id) {
    shell::dropSound(speech);
    speech = new RSound(id, -1);
    const QXLinkToObj<LevelScn> l(this, &LevelScn::speechDone);
    speech->setDoneLink(&l);
    speech->play();
}

void LevelScn::speechDone() {
    RSound* s = speech;
    speech = nullptr;
    delete s;
}

// ---- LevelScene ---------------------------------------------------------------

LevelScene::LevelScene() {
    if (gameWindow) gameWindow->inputBlocked = 0;
    setMouseBlocker(1);
    if (gameWindow) gameWindow->updateEnabled = 1;
    buildBackground(20814);
    const QXLinkToObj<LevelScene> l(this, &LevelScene::levelsDone);
    levels = new LevelScn(100, &l, 0);
}

LevelScene::~LevelScene() {
    if (gameWindow) {
        blackenGameWindow(gameWindow);
        gameWindow->updateEnabled = 0;
    }
    // Deleting the panel is what stores the chosen levels.
    delete levels;
    levels = nullptr;
}

void LevelScene::declareMembers() {
    addEventProperty("goToFirstScene");
}

// Without a game window no scene is made and the caller gets null.
QXScriptableObject* LevelScene::create() { return gameWindow ? new LevelScene : nullptr; }

void LevelScene::buildBackground(int16_t id) { showScenePicture(id, gLevelScenePalette, kLevelSceneBlack); }

void LevelScene::levelsDone() { trigger("goToFirstScene"); }

namespace {

QXSR levelSceneClass("LevelScene", LevelScene::create);

// Scripts get an ordinary push button under this name.
QXScriptableObject* makeLevelButton() {
    QXSR* button = QXSR::lookup("RPButton");
    // Null if RPButton is not registered or has no factory.
    return button && button->factory ? button->factory() : nullptr;
}
QXSR levelButtonClass("LevelButton", makeLevelButton);

}  // namespace
