// Helpers of the animation stepper: watching an animation across calls out
// of it (links, script events, completions, sound notices), any of which may
// delete it.
#pragma once

#include <cstdint>

class QXAnimation;
class QXLink;

// Guards nest on the stack; deleting an animation clears every guard that
// watches it (QXAnimation::releasePlayback).
class QXAnimationGuard {
public:
    explicit QXAnimationGuard(QXAnimation* animation);
    ~QXAnimationGuard();
    QXAnimationGuard(const QXAnimationGuard&) = delete;
    QXAnimationGuard& operator=(const QXAnimationGuard&) = delete;

    bool alive() const { return animation_ != nullptr; }
    QXAnimation* animation() const { return animation_; }

    static void forget(const QXAnimation* animation);

private:
    QXAnimation* animation_;
    QXAnimationGuard* below_;
    static QXAnimationGuard* top_;
};

// Calls a copy of the link (the animation's own may be replaced or deleted
// during the call); false when the call deleted the animation. A null link
// is not called and gives true.
bool callOutOf(QXAnimation* animation, const QXLink* link);
bool callOutOfWithValue(QXAnimation* animation, const QXLink* link, std::intptr_t value);
// Raises a script event of the animation; false when that deleted it.
bool triggerOutOf(QXAnimation* animation, const char* eventName);
