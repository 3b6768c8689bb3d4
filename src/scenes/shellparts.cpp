/*
 * Makes, wires and lets go of the pictures, buttons and sounds that panels are built from.
 */
#include "scenes/shellparts.h"

#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"
#include "runtime/released.h"

namespace shell {

RAnimation* playedPicture(int16_t id, int32_t z) {
    RAnimation* a = new RAnimation(id, 11111, 11111);
    QXScriptableObject::setClass(a, "RAnimation");
    a->setZ(z);
    a->show();
    a->play();
    return a;
}

RAnimation* stillPicture(int16_t id, int32_t x, int32_t y, int32_t z) {
    RAnimation* a = new RAnimation(id, x, y);
    QXScriptableObject::setClass(a, "RAnimation");
    a->setZ(z);
    a->show();
    a->seekFrame(1);
    return a;
}

void press(RAnimation* button, RSound* click, const QXLink& action) {
    if (click) click->play();
    // Without a button the click is still heard, but `action` is not stored and will not run.
    if (!button) return;
    button->resume();
    button->setPauseLink(&action, 0);
}

void setMouseDown(QXTrinket* trinket, const QXLink* link) {
    if (trinket) QXLink::store(trinket->mouseDownLink, link);
}

void dropTrinket(QXTrinket*& trinket) {
    QXTrinket* t = trinket;
    trinket = nullptr;
    if (!t) return;
    t->hide();
    // Until its later deletion the trinket must not take clicks.
    t->setTouchy(0);
    releaseForDeletion(t);
}

void dropSound(RSound*& sound) {
    RSound* s = sound;
    sound = nullptr;
    if (!s) return;
    // Cut before the stop, so that stopping cannot run the action waiting for the sound's end.
    s->setDoneLink(nullptr);
    s->stop();
    releaseForDeletion(s);
}

}  // namespace shell
