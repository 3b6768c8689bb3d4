// RCharacter's lip-synchronised speech: the body pose shown, head and arms
// stepping through the lip sequences of the line's "LIPS" and "LIP3"
// tracks at 9 frames a second from the moment the mixer starts the line's
// "WAVE", and the settled pose back when the sound ends.
#include <vector>

#include "framework/core/qxstream.h"
#include "objects/rchar/lipsync.h"
#include "objects/rchar/rchar.h"
#include "objects/rsound.h"
#include "runtime/alerts.h"
#include "runtime/registry.h"

namespace {

// Each positive fill() leaves that many bytes at readPtr, and they are appended before the next
// call. Zero or a negative count ends the loop, and a null stream gives an empty vector.
std::vector<uint8_t> readAll(QXIStream* stream) {
    std::vector<uint8_t> bytes;
    if (!stream) return bytes;
    for (int32_t n; (n = stream->fill()) > 0;) bytes.insert(bytes.end(), stream->readPtr, stream->readPtr + n);
    return bytes;
}

}  // namespace

// Returns the number of the sequence added to the animation, or -1 when it has no data. A line
// without a resource of this type gets the default sequence instead. speak accepts only results
// above 0.
int32_t RCharacter::BuildLipSequence(RAnimation* anim, int32_t speechId, const char* type) {
    if (!anim || !anim->hasData()) return -1;
    anim->setSequence(0, 0);
    if (!ResourceRegistry::hasResource(speechId, type)) return buildDefaultLipSequence(anim);
    QXIStream* stream = ResourceRegistry::getResource(int16_t(speechId), type);
    const std::vector<uint8_t> bytes = readAll(stream);
    delete stream;
    return lipsync::addLipSequence(anim, bytes.data(), bytes.size());
}

int32_t RCharacter::buildDefaultLipSequence(RAnimation* anim) {
    if (!anim || !anim->hasData()) return -1;
    return lipsync::addDefaultLipSequence(anim);
}

// A part can speak only if its sequence 0 has picture entry 1. refusedPart remembers the complaint
// per slot, so a part that fails on line after line is reported once.
bool RCharacter::partCanSpeak(int32_t slot) {
    RAnimation* anim = poses[slot].anim;
    if (!anim || !anim->hasData()) return false;
    if (lipsync::hasPictureEntry(anim->sequences[0], 1)) return true;
    if (!refusedPart[slot]) {
        refusedPart[slot] = 1;
        reportScriptError("Animation %d has no mouth picture entry 1 -- RCharacter::speak.", int32_t(poses[slot].id));
    }
    return false;
}

void RCharacter::speak(int32_t speechId, const QXLink* link) {
    // On false this returns before touching any member.
    if (state != kIdle && !stopCurrentSurvived()) return;
    state = kSpeaking;
    setPauseLink(nullptr, 0);
    RAnimation::hide();
    if (RAnimation* body = poses[kBody].anim) {
        body->show();
        body->play();
    }
    for (const auto& [slot, type] : {std::pair{kHead, "LIPS"}, std::pair{kArms, "LIP3"}}) {
        RAnimation* part = poses[slot].anim;
        if (!part) continue;
        // Cleared before the checks, so speechStarted and speechDone pass over a part that is
        // refused below.
        lipSequence[slot] = 0;
        if (!partCanSpeak(slot)) {
            part->hide();
            continue;
        }
        part->seekFrame(1, 0);
        part->show();
        const int32_t index = BuildLipSequence(part, speechId, type);
        // Both 0 and -1 mean there is nothing to play, and the part stays hidden for this line.
        if (index > 0) lipSequence[slot] = index;
        else part->hide();
    }
    delete speechSound;
    speechSound = new RSound(speechId, -1);
    setCompletionLink(link);
    const uint32_t speech = nextActivity();
    if (!speechSound->hasSound()) {
        // The sound said why; without it nothing would ever end the line.
        speechDone();
        return;
    }
    // The link carries a number made from this activity, not the object. soundStarted turns it
    // back into a character and does nothing if that gives null or the state is no longer
    // kSpeaking.
    const QXLinkToFct started(&RCharacter::soundStarted, linkValue(speech));
    speechSound->setStartLink(&started);
    speechSound->play();
}

// The parts start here rather than in speak, so the lips wait for the sound. The done link is also
// set only now.
void RCharacter::speechStarted() {
    for (int32_t slot : {int32_t(kHead), int32_t(kArms)}) {
        RAnimation* part = poses[slot].anim;
        if (!part || lipSequence[slot] <= 0) continue;
        part->rewind();
        part->play();
    }
    if (speechSound) {
        const QXLinkToFct done(&RCharacter::soundDone, linkValue(activity));
        speechSound->setDoneLink(&done);
    }
}

void RCharacter::speechDone() {
    activity = 0;
    for (int32_t slot : {int32_t(kArms), int32_t(kBody), int32_t(kHead)}) {
        RAnimation* part = poses[slot].anim;
        if (!part) continue;
        part->hide();
        // The sequence was added for this line alone; removing it keeps them from piling up in the
        // animation.
        if (lipSequence[slot] > 0) part->removeSequence(lipSequence[slot]);
        lipSequence[slot] = 0;
    }
    settle();
    RSound* sound = speechSound;
    speechSound = nullptr;
    delete sound;
    // The member is emptied before the link fires, so an action that starts another line can store
    // its own link there. Afterwards only the local pointer is used.
    QXLink* link = completionLink;
    completionLink = nullptr;
    QXLink::fire(link);
    delete link;
}

void RCharacter::soundStarted(std::intptr_t v) {
    if (RCharacter* c = fromLinkValue(v); c && c->state == kSpeaking) c->speechStarted();
}

void RCharacter::soundDone(std::intptr_t v) {
    if (RCharacter* c = fromLinkValue(v); c && c->state == kSpeaking) c->speechDone();
}
