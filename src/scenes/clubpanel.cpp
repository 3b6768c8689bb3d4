/*
 * Swaps between two kinds of page, a menu and a character page, built from a still picture and
 * push buttons whose links lead back to ClubScn. A hit reaches choose or showMenu, which deletes
 * the page shown and builds the next; a press reaches playPressSound. The resource group is loaded
 * before the first page is made and unloaded after the last is deleted, so it outlives them.
 */
#include "scenes/clubpanel.h"

#include "framework/media/qxtwindow.h"
#include "objects/ranimation.h"
#include "objects/rpbutton.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"
#include "runtime/registry.h"
#include "scenes/shellparts.h"

namespace {

constexpr int16_t kPressSound = 14107;

RPButton* clubButton(int16_t picture, int32_t z, const QXLink& hit, const QXLink& press) {
    RPButton* b = new RPButton(QXPoint{11111, 11111}, picture, gameWindow);
    QXScriptableObject::setClass(b, "RPButton");
    b->setZ(z);
    b->show();
    b->setHitLink(&hit);
    b->setPressLink(&press);
    return b;
}

}  // namespace

ClubMenuScn::ClubMenuScn(int32_t z, ClubScn* owner_) : owner(owner_) {
    picture = shell::stillPicture(14122, 0, 0, z);
    const QXLinkToObj<ClubScn> press(owner, &ClubScn::playPressSound, kPressSound);
    for (int i = 0; i < 6; ++i) {
        const QXLinkToObj<ClubScn> hit(owner, &ClubScn::choose, i);
        buttons[i] = clubButton(kClubMenuButtons[i], z + 1, hit, press);
    }
}

ClubMenuScn::~ClubMenuScn() {
    shell::drop(picture);
    for (RPButton*& b : buttons) shell::drop(b);
}

ClubCharScn::ClubCharScn(int32_t z, int32_t which, ClubScn* owner_) : owner(owner_) {
    picture = shell::stillPicture(kClubCharacterPages[which], 0, 0, z);
    const QXLinkToObj<ClubScn> hit(owner, &ClubScn::showMenu);
    const QXLinkToObj<ClubScn> press(owner, &ClubScn::playPressSound, kPressSound);
    backButton = clubButton(14128, z + 1, hit, press);
}

ClubCharScn::~ClubCharScn() {
    shell::drop(picture);
    shell::drop(backButton);
}

ClubScn::ClubScn(int32_t z_, const QXLink* link) : z(z_) {
    ResourceRegistry::openGroupFile("Ss.grp");
    ResourceRegistry::loadGroup(14122);
    QXLink::store(closeLink, link);
    menu = new ClubMenuScn(z, this);
}

ClubScn::~ClubScn() {
    // Comes first so that a queued link cannot call into a panel already partly torn down.
    EventQ::cancelLinksTo(this);
    delete menu;
    menu = nullptr;
    delete character;
    character = nullptr;
    delete closeLink;
    closeLink = nullptr;
    shell::dropSound(pressSound);
    ResourceRegistry::unloadGroup(14122);
    ResourceRegistry::closeGroupFile("Ss.grp");
}

// Choice 2, for example, replaces the menu with the page showing picture 14131. Choice 5 touches
// no member after firing the close link, since the receiver may delete this panel inside the call,
// as Gizmark::panelClosed does.
void ClubScn::choose(std::intptr_t choice) {
    if (choice < 0 || choice > 5) return;
    delete menu;
    menu = nullptr;
    if (choice == 5) {
        QXLink::fire(closeLink);
        return;
    }
    delete character;
    character = new ClubCharScn(z, int32_t(choice), this);
}

void ClubScn::showMenu() {
    delete character;
    character = nullptr;
    if (!menu) menu = new ClubMenuScn(z, this);
}

// A press while the last sound still plays drops that sound first, so pressSound owns at most one.
void ClubScn::playPressSound(std::intptr_t soundId) {
    shell::dropSound(pressSound);
    pressSound = new RSound(int32_t(soundId), -1);
    const QXLinkToObj<ClubScn> done(this, &ClubScn::pressSoundDone);
    pressSound->setDoneLink(&done);
    pressSound->play();
}

void ClubScn::pressSoundDone() {
    // The sound may be deleted inside its own done call.
    RSound* s = pressSound;
    pressSound = nullptr;
    delete s;
}
