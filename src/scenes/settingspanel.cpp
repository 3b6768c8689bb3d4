/*
 * Shows two panels as sets of played pictures with buttons and reports back through a close link.
 * A button press does not act at once: it plays a click and leaves a link that runs the real
 * action later, from the click's end for the two switches and from the button's pause for the
 * others. The settings panel keeps its pictures and swaps their frames, while the credits drop and
 * rebuild everything for each page.
 */
#include "scenes/settingspanel.h"

#include "objects/rambient.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"
#include "runtime/playerdb.h"
#include "scenes/shellparts.h"

// ---- Settings ---------------------------------------------------------------

Settings::Settings(int32_t z_, const QXLink* link) : z(z_) {
    QXLink::store(closeLink, link);
    setup();
}

Settings::~Settings() {
    // Cancelled first, so that no queued call arrives at a panel being taken apart.
    EventQ::cancelLinksTo(this);
    delete closeLink;
    closeLink = nullptr;
    shell::drop(onButton);
    shell::drop(offButton);
    shell::dropSound(clickSound);
    shell::drop(panel);
    shell::drop(closeButton);
}

void Settings::setup() {
    clickSound = new RSound(14118, -1);
    panel = shell::playedPicture(20847, z);
    closeButton = shell::playedPicture(20850, z + 1);
    const QXLinkToObj<Settings> close(this, &Settings::closePressed);
    shell::setMouseDown(closeButton, &close);
    offButton = shell::playedPicture(20849, z + 1);
    onButton = shell::playedPicture(20848, z + 1);
    // Without a player record the panel starts as on: a flag of 0 means the animations run.
    const int16_t off = playerDB ? playerDB->current.ambientOff : 0;
    if (off == 0) showAnimationsOn();
    else showAnimationsOff();
}

void Settings::setSwitchLinks() {
    const QXLinkToObj<Settings> off(this, &Settings::offPressed);
    const QXLinkToObj<Settings> on(this, &Settings::onPressed);
    shell::setMouseDown(offButton, &off);
    shell::setMouseDown(onButton, &on);
}

// The choice in force shows frame 1 and the other one frame 2; showAnimationsOff is the mirror
// image.
void Settings::showAnimationsOn() {
    offButton->seekFrame(2);
    onButton->seekFrame(1);
    setSwitchLinks();
}

void Settings::showAnimationsOff() {
    onButton->seekFrame(2);
    offButton->seekFrame(1);
    setSwitchLinks();
}

void Settings::offPressed() {
    clickSound->play();
    const QXLinkToObj<Settings> done(this, &Settings::switchOff);
    // The switch is made when the sound is done, so the flag and the frames stay as they are until
    // then.
    clickSound->setDoneLink(&done);
}

void Settings::onPressed() {
    clickSound->play();
    const QXLinkToObj<Settings> done(this, &Settings::switchOn);
    clickSound->setDoneLink(&done);
}

void Settings::switchOff() {
    setAmbientAnimsOff(1);
    showAnimationsOff();
}

void Settings::switchOn() {
    setAmbientAnimsOff(0);
    showAnimationsOn();
}

void Settings::closePressed() {
    const QXLinkToObj<Settings> done(this, &Settings::closeDone);
    shell::press(closeButton, clickSound, done);
}

// The owner may delete the panel from this call, so nothing may follow it.
void Settings::closeDone() { QXLink::fire(closeLink); }

// ---- Credits ----------------------------------------------------------------

const CreditsPage CreditsPageTable[kCreditsPages] = {
    {20802, 20806, 0},
    {20803, 20806, 20805},
    {20804, 20806, 20805},
    {801, 0, 20805},
};

Credits::Credits(int32_t z_, const QXLink* link) : z(z_) {
    QXLink::store(closeLink, link);
    buildPage(0);
}

Credits::~Credits() {
    EventQ::cancelLinksTo(this);
    dropPage();
    delete closeLink;
    closeLink = nullptr;
}

void Credits::dropPage() {
    shell::drop(closeButton);
    shell::drop(pagePicture);
    shell::drop(previousButton);
    shell::drop(nextButton);
    shell::dropSound(clickSound);
}

void Credits::buildPage(int32_t p) {
    // A page out of range leaves `page` and the pictures untouched. The table keeps the buttons in
    // range: row 0 has no previous button and row 3 no next one.
    if (p < 0 || p >= kCreditsPages) return;
    page = p;
    const CreditsPage& row = CreditsPageTable[p];
    clickSound = new RSound(14113, -1);
    pagePicture = shell::playedPicture(row.picture, z);
    closeButton = shell::playedPicture(20807, z + 1);
    const QXLinkToObj<Credits> close(this, &Credits::closePressed);
    shell::setMouseDown(closeButton, &close);
    if (row.next != 0) {
        nextButton = shell::playedPicture(row.next, z + 1);
        const QXLinkToObj<Credits> next(this, &Credits::nextPressed);
        shell::setMouseDown(nextButton, &next);
    }
    if (row.previous != 0) {
        previousButton = shell::playedPicture(row.previous, z + 1);
        const QXLinkToObj<Credits> previous(this, &Credits::previousPressed);
        shell::setMouseDown(previousButton, &previous);
    }
}

void Credits::pressButton(RAnimation* button, void (Credits::*action)()) {
    const QXLinkToObj<Credits> link(this, action);
    shell::press(button, clickSound, link);
}

void Credits::closePressed() { pressButton(closeButton, &Credits::closeAction); }
void Credits::nextPressed() { pressButton(nextButton, &Credits::nextAction); }
void Credits::previousPressed() { pressButton(previousButton, &Credits::previousAction); }

void Credits::closeAction() { QXLink::fire(closeLink); }

void Credits::nextAction() {
    // The old page goes first, since buildPage overwrites the pointers without releasing what they
    // hold. From page 0 this builds row 1, whose previous id 20805 gives the way back.
    dropPage();
    buildPage(page + 1);
}

void Credits::previousAction() {
    dropPage();
    buildPage(page - 1);
}
