// The bridge keeper: a speaking character with an eye overlay (closed 14959,
// open 14960) and an idle head (14958) one z above its body. It opens and
// closes its eyes and spits a tile with an animation and a sound, reporting
// each end through one stored done link; a new operation replaces the link
// of one still running. A click on the eyes counts as a click on the body.
#pragma once

#include <cstdint>

#include "objects/rchar/rchar.h"

class RAnimation;
class RSound;

class TVR3Vuk : public RCharacter {
public:
    static constexpr int16_t kBody = 14957;
    static constexpr int16_t kHeadPose = 14958;
    static constexpr int16_t kEyesClosed = 14959;
    static constexpr int16_t kEyesOpen = 14960;
    static constexpr int16_t kSpitHorizontal = 14961;
    static constexpr int16_t kSpitVertical = 14962;
    static constexpr int16_t kOpenEyesSound = 14970;
    static constexpr int16_t kCloseEyesSound = 14971;
    static constexpr int16_t kSpitHorizontalSound = 14972;
    static constexpr int16_t kSpitVerticalSound = 14998;
    static constexpr int32_t kCursor = 1925;

    explicit TVR3Vuk(int32_t z);
    ~TVR3Vuk() override;

    QXScriptableObject* clone() override { return nullptr; }
    void speechDone() override;
    void speak(int32_t speechId, const QXLink* link) override;

    // The link is called when done, inside the call when nothing changes.
    void openEyes(const QXLink* link);
    void closeEyes(const QXLink* link);
    // The change is finished at once; no link is called.
    void cancelOpenEyes();
    void cancelCloseEyes();
    void spitTile(int32_t vertical, const QXLink* link);
    void cancelSpit();

    // Internal steps. The value is the operation they end: a stale one
    // (replaced or cancelled meanwhile) does nothing.
    void eyesOpened(std::intptr_t operation);
    void eyesClosed(std::intptr_t operation);
    void spitDone(std::intptr_t operation);
    void soundDone();
    void eyeClicked();
    void setEyeAnim(int16_t id);
    void playSound(int16_t id);

    RAnimation* eyeAnim = nullptr;   // owned
    RAnimation* idleHead = nullptr;  // owned
    RAnimation* spitAnim = nullptr;  // owned, while a spit runs
    int32_t eyesOpen = 0;
    RSound* sound = nullptr;     // owned
    QXLink* doneLink = nullptr;  // owned

private:
    // A picture one z above the body on its first picture, shown, whose
    // click is one on the Vuk.
    RAnimation* makeOverlay(int16_t id);
    void endEyes(int16_t picture, int32_t open);
    void endSpit();
    std::intptr_t operation = 0;
};
