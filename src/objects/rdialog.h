// RDialog: a numbered series of recorded lines ("WAVE" resources) played
// one after another from line 1; "finished" when no line follows the one
// that ended. Lines may be given in any order; of two lines with the same
// number the one given last plays. A line whose sound is missing is
// reported and counts as ended at once.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/qxscriptable.h"

class QXIStream;
class QXWaveSound;

struct DialogData {
    int32_t line = 0;
    int32_t unused = 0;
    int16_t wave = 0;
};

class RDialog : public QXScriptableObject {
public:
    RDialog() = default;
    // Stops the line playing; raises nothing.
    ~RDialog() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    void addLine(int32_t line, int32_t unused, int32_t wave);
    void start();
    // The finished link of the line's sound.
    void lineEnded();

    void setLineText(std::intptr_t text);
    void getLineText(std::intptr_t buffer);

    // The lines, newest first.
    const std::vector<DialogData>& lines() const { return lines_; }
    int32_t currentLine() const { return currentLine_; }
    QXWaveSound* currentSound() const { return sound_; }

private:
    const DialogData* find(int32_t line) const;
    void dropSound();
    // Plays currentLine_ or the first later line that can play; "finished"
    // when none follows.
    void playFromCurrent();

    std::vector<DialogData> lines_;
    int32_t currentLine_ = 0;
    QXWaveSound* sound_ = nullptr;  // owned
    QXIStream* stream_ = nullptr;   // owned, under sound_
};
