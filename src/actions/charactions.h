// The character actions: SpeechAction speaks a line, CharacterAction walks a
// pose path or plays a named action (types 1 to 8), CharacterAnimAction
// plays a named action once with its frame events, SettledPoseAction shows
// the settled pose and SetHidePoseAction hides the character.
//
// The speech and the two animation actions first ask the registry for what
// they need and go on when every request has answered. Each completes when
// the character reports the end of what it asked for; a halt clears the
// character's completion link and stops whatever the character is doing, so
// a halted action never completes. An action without a character (its name
// held no object) completes at once when started, and its halt does nothing;
// an action whose character was deleted behaves the same.
#pragma once

#include <cstdint>
#include <memory>

#include "actions/action.h"

class DeferredFrameEventList;
class QXLink;
class RCharacter;

// The character an action works on, and whether it is still alive.
class CharacterRef {
public:
    explicit CharacterRef(RCharacter* character);
    RCharacter* get() const { return character && *alive ? character : nullptr; }

private:
    RCharacter* character = nullptr;
    std::shared_ptr<bool> alive;
};

class SpeechAction : public Action {
public:
    SpeechAction(RCharacter* character, int16_t speechId);
    ~SpeechAction() override;
    void start() override;
    void halt() override;

    CharacterRef character;
    int16_t speechId = 0;
    int32_t pending = 0;

private:
    void resourceArrived();
    void spoken();
    void cancelRequests();
};

class CharacterAction : public Action {
public:
    CharacterAction(RCharacter* character, int32_t type, int32_t actionId);
    ~CharacterAction() override;
    void start() override;
    void halt() override;

    // Recorded now, given to the named action at every start. Refused with a
    // script error on a pose path (types 1 to 6).
    void addFrameSound(int32_t frame, int32_t waveId);
    void addFrameLink(int32_t frame, const QXLink* link);

    CharacterRef character;
    int32_t type = 0;
    int32_t actionId = 0;
    int32_t pending = 0;
    DeferredFrameEventList* frameEvents = nullptr;  // owned

private:
    bool namedType() const { return type == 7 || type == 8; }
    bool acceptsFrameEvents(const char* what);
    void resourceArrived();
    void goOn();
    void played();
    bool waiting = false;
};

class CharacterAnimAction : public Action {
public:
    CharacterAnimAction(RCharacter* character, int16_t actionId);
    ~CharacterAnimAction() override;
    void start() override;
    void halt() override;

    // Recorded now, given to the named action at the next start only.
    void addFrameSound(int32_t frame, int32_t waveId);
    void addFrameLink(int32_t frame, const QXLink* link);

    CharacterRef character;
    int16_t actionId = 0;
    int32_t pending = 0;
    DeferredFrameEventList* frameEvents = nullptr;  // owned; serves one play

private:
    void resourceArrived();
    void goOn();
    void played();
    bool waiting = false;
};

class SettledPoseAction : public Action {
public:
    explicit SettledPoseAction(RCharacter* character);
    void start() override;
    void halt() override;

    CharacterRef character;
};

class SetHidePoseAction : public Action {
public:
    explicit SetHidePoseAction(RCharacter* character);
    void start() override;
    void halt() override;

    CharacterRef character;
};

class SOBSpeechActionAdapter : public SOBActionAdapter {};
class SOBCharacterActionAdapter : public SOBActionAdapter {
public:
    void declareMembers() override;
    // "addFrameSound" frame, sound number.
    void scriptAddFrameSound();
};
class SOBSettledPoseActionAdapter : public SOBActionAdapter {};
class SOBSetHidePoseActionAdapter : public SOBActionAdapter {};
