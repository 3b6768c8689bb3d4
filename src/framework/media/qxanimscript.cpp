// The script class "QXAnimation": factory, members and text form.
//
// Creation words: x, y, resource number. The data comes from
// QXAnimation::dataProvider; without one (the default) scripts get no object.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "engine/qxscriptable.h"
#include "framework/core/qxstartup.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxanim.h"
#include "framework/media/qxtwindow.h"

// Makes animations available to scripts as creatable objects with readable and writable members. A
// factory turns creation words into a playing animation, and declareMembers binds each data
// property to a setter and a getter. Values cross this boundary as decimal text: setters parse a
// word, getters print into the caller's buffer, and both receive the char pointer as an intptr_t.
// Static initialization registers the class, and the terminator removes that registration again.
QXIStream* (*QXAnimation::dataProvider)(int16_t resourceId) = nullptr;

namespace {

// Decimal value of a word: leading blanks and a sign, then digits up to the
// first other character; 0 when there are none. Clamped to 32 bits.
int32_t decimal(const char* text) {
    if (!text) return 0;
    const long long v = std::strtoll(text, nullptr, 10);
    // strtoll itself saturates at the 64-bit limits, so even a very long word reaches this clamp:
    // 3000000000 gives 2147483647.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

int32_t decimalArg(std::intptr_t text) { return decimal(reinterpret_cast<const char*>(text)); }

void writeInt(std::intptr_t buffer, int32_t v) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", v);
}

QXScriptableObject* makeAnimation() {
    // Separate statements fix the order in which the words are consumed, and all three are
    // consumed even when no object can be made.
    const int32_t x = decimal(QXScriptableObject::nextArg());
    const int32_t y = decimal(QXScriptableObject::nextArg());
    const int32_t id = decimal(QXScriptableObject::nextArg());
    if (!QXAnimation::dataProvider || !gameWindow) return nullptr;
    QXIStream* stream = QXAnimation::dataProvider(int16_t(id));
    if (!stream) return nullptr;
    const bool atRegistration = QXAnimation::defaultUseRegistration != 0;
    // With registration placement on, the x and y words are read but kUseRegPoint replaces both.
    auto* a = new QXAnimation(stream, atRegistration ? kUseRegPoint : x, atRegistration ? kUseRegPoint : y, gameWindow);
    if (!a->dataError.empty()) {  // refused data: no object
        delete a;
        return nullptr;
    }
    a->play();
    // -1 means the current sequence, which the preload walks without selecting it again, so the
    // playback just begun is not disturbed.
    a->preloadFrameSounds(-1);
    a->resourceId = int16_t(id);
    return a;
}

QXSR* registration = nullptr;

void registerClass() {
    if (!registration) registration = new QXSR("QXAnimation", makeAnimation);
}

void termClass() {
    QXAnimation::allAnimations.clear(false);
    delete registration;
    registration = nullptr;
}

QXAppInitTerm initTerm{nullptr, termClass, kStartupOther};
// The comma makes registerClass run before the startup entry is handed over. Definitions in one
// source file initialize in order, so initTerm above is ready by then.
const bool registered = (registerClass(), registerInitTerm(&initTerm));

// Field of an entry by the "param" selector: 0 or 1 the cel, 2 dx, 3 dy, 4 param.
int16_t* entryField(AnimEntry& e, int32_t selector) {
    switch (selector) {
    case 0:
    case 1: return &e.cel;
    case 2: return &e.dx;
    case 3: return &e.dy;
    case 4: return &e.param;
    default: return nullptr;
    }
}

}  // namespace

// Writes the words in the order makeAnimation reads them.
void QXAnimation::toText(char* buffer) {
    std::snprintf(buffer, kGetBufferSize, "%d %d %d", rect.left, rect.top, int32_t(resourceId));
}

void QXAnimation::declareMembers() {
    QXTrinket::declareMembers();
    // Done after the base declaration, so that it acts on the inherited set of members.
    removeProperty("dblClick");
    addEventProperty("paused");
    addEventProperty("special");
    using L = QXLinkToObj<QXAnimation>;
    struct Data {
        const char* name;
        void (QXAnimation::*set)(std::intptr_t);
        void (QXAnimation::*get)(std::intptr_t);
    };
    static const Data data[] = {
        {"frame", &QXAnimation::setFrameText, &QXAnimation::getFrameText},
        {"sequence", &QXAnimation::setSequenceText, &QXAnimation::getSequenceText},
        {"param", &QXAnimation::setParamText, &QXAnimation::getParamText},
    };
    for (const Data& d : data) {
        const L setter(this, d.set);
        const L getter(this, d.get);
        addDataProperty(d.name, &setter, &getter);
    }
    const L resumeLink(this, &QXAnimation::resume);
    addDefaultMethod(&resumeLink);
    const L stampLink(this, &QXAnimation::stamp);
    addMethodProperty("stamp", &stampLink);
    const L unstampLink(this, &QXAnimation::unstamp);
    addMethodProperty("unstamp", &unstampLink);
}

void QXAnimation::getFrameText(std::intptr_t b) { writeInt(b, currentFrame()); }
void QXAnimation::setFrameText(std::intptr_t t) { seekFrame(decimalArg(t), 0); }
// Scripts count sequences from 1: index 0 reads as 1, and writing 3 selects index 2. Writing also
// starts playback.
void QXAnimation::getSequenceText(std::intptr_t b) { writeInt(b, sequenceIndex + 1); }

void QXAnimation::setSequenceText(std::intptr_t t) {
    setSequence(decimalArg(t) - 1, 0);
    play();
}

// The selector is the next script word. Without a current entry, or with an unknown selector, the
// text is 0.
void QXAnimation::getParamText(std::intptr_t b) {
    const int32_t selector = decimal(nextArg());
    AnimEntry* e = entryAt(entryIndex);
    int16_t* field = e ? entryField(*e, selector) : nullptr;
    writeInt(b, field ? *field : 0);
}

void QXAnimation::setParamText(std::intptr_t t) {
    const int32_t value = decimalArg(t);
    const int32_t selector = decimal(nextArg());
    AnimEntry* entry = entryAt(entryIndex);
    if (!entry) return;
    AnimEntry& e = *entry;
    int16_t* field = entryField(e, selector);
    if (!field) return;
    if (field == &e.cel) {
        // The end entry stays an end; pictures must name a cel.
        if (e.cel == kAnimEnd && value != kAnimEnd) return;
        // With 10 cels, 9 is accepted and 10 refused; negative values down to the 16-bit minimum
        // pass, because they are commands such as the frame sound.
        if (value >= celCount || value < INT16_MIN) return;
    }
    *field = int16_t(value);
    // Reached only when a value was stored; the refusals above leave the flag alone.
    modified = 1;
}
