// RCharacter: a person or creature of a scene. Its own animation is the
// settled pose (the "ASEQ" of its number); beside it the character owns the
// pose slots (enter and exit paths, and head, body and arms for speaking),
// the named actions, and the sound of a speech in progress.
//
// At most one activity runs at a time (state): a pose path or named action
// (1, 3, 4), a speech (2), a held frame (6), or none (0 idle, 5 hidden).
// Starting another stops the running one first, and the stopped one still
// calls its completion link. Activities end in actionDone (which fires
// "finished") or speechDone (which fires nothing); both take the completion
// link out before anything else runs, so the link or a handler may start
// the next activity or delete the character.
//
// Links that arrive later (pause links through the event queue, sound
// links) carry the character's serial and the activity's, and are dropped
// when either is gone or stale.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "objects/ranimation.h"

class RSound;

// A named action or a pose slot.
struct ActionData {
    ActionData() = default;
    ~ActionData();
    ActionData(const ActionData&) = delete;
    ActionData& operator=(const ActionData&) = delete;

    int16_t id = 0;              // the "ASEQ" number; a named action's name
    int32_t x = 0, y = 0;        // both negative: -2 the character's place, else 11111
    int32_t hidesBody = 0;       // named actions: the settled pose stays hidden after it
    QXLink* link = nullptr;      // owned; named actions: the animation's special-code link
    RAnimation* anim = nullptr;  // owned, while it exists
};

class RCharacter : public RAnimation {
public:
    enum State : int32_t {
        kIdle = 0,
        kPath = 1,
        kSpeaking = 2,
        kFromIdle = 3,
        kInterrupting = 4,
        kHidden = 5,
        kHolding = 6,
    };
    enum Slot : int32_t {
        kEnterRight = 1,
        kExitRight = 2,
        kEnterLeft = 3,
        kExitLeft = 4,
        kEnterCenter = 5,
        kExitCenter = 6,
        kHead = 7,
        kBody = 8,
        kArms = 9,
        kSlotCount = 15,
    };

    RCharacter(int16_t id, int32_t x, int32_t y, int32_t z, int32_t show);
    ~RCharacter() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    void clicked() override;

    // The first character alive with this number; a number no character has
    // is a broken invariant of the game code and ends the program.
    static RCharacter* find(int16_t id);

    // ---- poses and named actions ---------------------------------------------
    void setPose(int32_t slot, int16_t id, int32_t x, int32_t y);
    // The slot's record with its animation made (null for a slot outside
    // 0..14). The animation may lack its data: see hasPoseAnim.
    ActionData* getPoseAnim(int32_t slot);
    void setPoseZ(int32_t slot, int32_t z);
    void setAnim(int16_t id, int32_t x, int32_t y, const QXLink* link);
    void setAnimLink(int16_t id, const QXLink* link);
    void setAnimHidesBody(int16_t id, int32_t flag);
    void addFrameSound(int16_t actionId, int32_t frame, int16_t waveId);
    void addFrameLink(int16_t actionId, int32_t frame, const QXLink* link);
    int32_t hasActionAnim(int16_t id);
    // The named action's record, or null (no message).
    ActionData* findAction(int16_t id);
    // The named action's record, made when there is none.
    ActionData* actionRecord(int16_t id);

    // ---- activities ------------------------------------------------------------
    void showPose();
    void hidePose();
    void yHidePose() { hidePose(); }
    void playPath(int16_t actionId, int32_t type, const QXLink* link);
    void playPose(int32_t slot, const QXLink* link);
    void playNamedAction(int16_t id, int32_t mode, const QXLink* link);
    void holdAnim(int16_t id);
    void setHeldAnimSequence(int32_t frame);
    void releaseHeldAnim();
    void setCompletionLink(const QXLink* link) { QXLink::store(completionLink, link); }
    void stopCurrent();
    // stopCurrent; false when the handlers it ran deleted this character.
    bool stopCurrentSurvived();
    // The end of a path or named action (the running animation's pause link).
    void actionDone();
    void replaySettled();

    // ---- speech (rcharspeech.cpp) ------------------------------------------------
    virtual void speechStarted();
    virtual void speechDone();
    virtual void speak(int32_t speechId, const QXLink* link);
    // Builds and selects the lip sequence of a head or arms animation from
    // the (type, speechId) track, or the default one without it. Returns
    // the index it was added at, -1 when the animation cannot take one.
    static int32_t BuildLipSequence(RAnimation* anim, int32_t speechId, const char* type);
    static int32_t buildDefaultLipSequence(RAnimation* anim);

    // ---- fields ------------------------------------------------------------------
    QXList<ActionData> actions;        // owns its records
    ActionData* current = nullptr;     // not owned
    ActionData* poses = nullptr;       // owned array of kSlotCount
    QXLink* completionLink = nullptr;  // owned
    RSound* speechSound = nullptr;     // owned
    int32_t id = 0;
    int32_t state = kIdle;
    int32_t animateSettled = 0;

    static QXList<RCharacter> characters;

    // False once the character is deleted; holders of a character pointer
    // keep a copy and look at it first.
    std::shared_ptr<bool> aliveToken() const { return alive; }

    // ---- script members ------------------------------------------------------------
    void getClickable(std::intptr_t buffer);
    void setClickable(std::intptr_t text);
    void setCursorText(std::intptr_t text);
    void getNothing(std::intptr_t buffer);
    void setAnimText(std::intptr_t text);
    void getAnimateSettled(std::intptr_t buffer);
    void setAnimateSettled(std::intptr_t text);
    void getZOrder(std::intptr_t buffer);
    void setZOrder(std::intptr_t text);
    void scriptPlayAction();
    void scriptHideSettled();
    void scriptShowPose() { showPose(); }
    void scriptHidePose() { hidePose(); }
    void scriptSetAnim();
    template <int32_t Slot>
    void scriptSetPart();
    template <int32_t Slot>
    void scriptSetPath();
    template <int32_t Slot>
    void scriptSetPartZ();

protected:
    // A token that goes false when the character is deleted: code that ran
    // a link or a script event checks it before touching the character.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // The settled pose shown and playing, state 0, and its pause link when
    // animateSettled is set.
    void settle();
    // Links that find this character again by serial (and activity).
    QXLinkToFct pauseLinkFor(uint32_t activity) const;
    QXLinkToFct settledPauseLink() const;
    // A new activity number (never 0).
    uint32_t nextActivity();
    // A link value naming this character and an activity, and the living
    // character whose running activity a value names (null when gone or
    // stale; activity 0 names the character alone).
    std::intptr_t linkValue(uint32_t a) const { return std::intptr_t((uint64_t(serial) << 32) | a); }
    static RCharacter* fromLinkValue(std::intptr_t value);
    // Whether sequence 0 of a head or arms part has the picture entry 1
    // the lip sequence needs; reports the problem once per part otherwise.
    bool partCanSpeak(int32_t slot);

    uint32_t serial = 0;
    uint32_t activity = 0;   // the running path, action or speech; 0 none
    int32_t lipSequence[kSlotCount] = {};  // index of a part's lip sequence, 0 none
    uint8_t refusedPart[kSlotCount] = {};  // the part's "cannot speak" was reported

private:
    RAnimation* makeAnimation(int16_t id, int32_t x, int32_t y);
    void makeActionAnim(ActionData* rec, int32_t mode);
    // The named action's animation, made when needed; null (with `missing`
    // reported) when there is no such action.
    RAnimation* actionAnimFor(int16_t actionId, const char* missing);
    static void pauseReached(std::intptr_t value);
    static void settledPaused(std::intptr_t value);
    static void soundStarted(std::intptr_t value);
    static void soundDone(std::intptr_t value);
    friend class RCharacterSpeech;
};
