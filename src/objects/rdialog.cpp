/*
 * Keeps a list of numbered lines and plays their sounds in turn, holding one sound and its stream
 * at a time. Scripts fill the list by assigning "dialogLine" and then call "start". Each sound's
 * finished link leads to lineEnded, which frees the sound, moves to the next number and enters
 * playFromCurrent again.
 */
#include "objects/rdialog.h"

#include "framework/core/qxlink.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxwave.h"
#include "objects/objtext.h"
#include "runtime/alerts.h"
#include "runtime/registry.h"

RDialog::~RDialog() { dropSound(); }

void RDialog::dropSound() {
    // The sound was built on the stream, so it goes first.
    delete sound_;
    sound_ = nullptr;
    delete stream_;
    stream_ = nullptr;
}

void RDialog::addLine(int32_t line, int32_t unused, int32_t wave) {
    lines_.insert(lines_.begin(), DialogData{line, unused, static_cast<int16_t>(wave)});
}

const DialogData* RDialog::find(int32_t line) const {
    for (const DialogData& d : lines_)
        if (d.line == line) return &d;
    return nullptr;
}

void RDialog::start() {
    dropSound();
    currentLine_ = 1;
    if (!find(1)) {
        reportScriptError("RDialog: there is no line 1 to start with");
        trigger("finished");
        return;
    }
    playFromCurrent();
}

void RDialog::lineEnded() {
    dropSound();
    ++currentLine_;
    playFromCurrent();
}

void RDialog::playFromCurrent() {
    for (;;) {
        const DialogData* d = find(currentLine_);
        if (!d) {
            trigger("finished");
            return;
        }
        QXIStream* s = ResourceRegistry::findResource(d->wave, "WAVE");
        if (s) {
            auto* sound = new QXWaveSound(s, 1);
            // A sound with no data is handled like a missing one. The members take ownership only
            // past this test, so a rejected pair is deleted here.
            if (sound->dataLength > 0) {
                stream_ = s;
                sound_ = sound;
                const QXLinkToObj<RDialog> ended(this, &RDialog::lineEnded);
                sound_->setFinishedLink(&ended);
                sound_->play(1);
                return;
            }
            delete sound;
            delete s;
        }
        reportScriptError("RDialog: line %d: sound WAVE %d not found", d->line, d->wave);
        ++currentLine_;
    }
}

void RDialog::setLineText(std::intptr_t text) {
    // The line number and the unused number come from the argument words, in that order; the
    // assigned text itself is the wave number.
    const int32_t line = objtext::nextNumber();
    const int32_t unused = objtext::nextNumber();
    addLine(line, unused, objtext::number(text));
}

void RDialog::getLineText(std::intptr_t buffer) { objtext::put(buffer, ""); }

void RDialog::declareMembers() {
    const QXLinkToObj<RDialog> set(this, &RDialog::setLineText);
    const QXLinkToObj<RDialog> get(this, &RDialog::getLineText);
    addDataProperty("dialogLine", &set, &get);
    const QXLinkToObj<RDialog> go(this, &RDialog::start);
    addMethodProperty("start", &go);
    addEventProperty("finished");
}

namespace {

QXScriptableObject* makeDialog() {
    QXScriptableObject::nextArg();  // a number that plays no part
    return new RDialog;
}

QXSR dialogClass("RDialog", makeDialog);

}  // namespace
