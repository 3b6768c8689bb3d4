// The one effect sound of a word-bridge piece: a new sound cuts the previous
// one off; the owner's done step deletes it when it ends.
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"
#include "objects/rsound.h"

template <class Owner>
void playEffectSound(RSound*& slot, int16_t id, Owner* owner, void (Owner::*done)()) {
    delete slot;
    slot = new RSound(id, -1);
    const QXLinkToObj<Owner> link(owner, done);
    slot->setDoneLink(&link);
    slot->play();
}
