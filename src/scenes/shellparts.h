// Pieces the Gizmark and its panels share: their pictures, their press
// buttons and the deferred deletion of what they show.
//
// A panel replaces or drops its pictures and buttons from inside their own
// mouse, pause and hit callbacks, so what it lets go of is hidden at once
// and deleted on a later loop turn (releaseForDeletion).
#pragma once

#include <cstdint>

#include "framework/core/qxlink.h"

class RAnimation;
class RSound;
class QXTrinket;

namespace shell {

// A picture at its stored position, at z, shown and played.
RAnimation* playedPicture(int16_t id, int32_t z);
// A picture at (x, y) (11111: the stored position), with its class name,
// at z, shown, on its first picture.
RAnimation* stillPicture(int16_t id, int32_t x, int32_t y, int32_t z);

// A press button's reaction: the click sound (when there is one) plays,
// the button's animation resumes and its next pause runs `action`.
void press(RAnimation* button, RSound* click, const QXLink& action);

// Replaces the trinket's mouse-down link (null: none).
void setMouseDown(QXTrinket* trinket, const QXLink* link);

// Hides the trinket, puts it on the deferred-deletion list and clears the
// pointer; nothing for null.
void dropTrinket(QXTrinket*& trinket);
template <class T>
void drop(T*& object) {
    QXTrinket* t = object;
    object = nullptr;
    dropTrinket(t);
}
// Silences the sound without its done link and deletes it later.
void dropSound(RSound*& sound);

}  // namespace shell
