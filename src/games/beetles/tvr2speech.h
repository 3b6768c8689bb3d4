// The beetle scene's words as plain steps, chosen from what the scene shows
// (phase, area, level, art set, flowers, a beetle on the board) and its
// counters: the click answers, the radio help, the rule explanation, the
// solved speech, the introductions and the tool offer. TVR2Scene turns the
// steps into actions (tvr2speech.cpp); the tables are tested on their own.
#pragma once

#include <cstdint>
#include <vector>

namespace tvr2speech {

enum class Speaker : uint8_t { kPlindo, kToolkit, kRadio, kHelpA, kHelpB };

struct Step {
    enum Kind : uint8_t { kSpeak, kEyes, kOpenToolkit, kCloseToolkit } kind = kSpeak;
    Speaker speaker = Speaker::kPlindo;
    int16_t speech = 0;
};
using Steps = std::vector<Step>;

// What the answers read of the scene.
struct View {
    int32_t phase = 0;
    int32_t area = 0;       // 0 to 4
    int32_t level = 1;      // 1 to 4
    int32_t artSet = 0;     // 0 to 5
    int32_t flowersLeft = 1;
    bool practising = false;
    bool beetleOnBoard = false;
};

// An answer and the counter it leaves (unchanged where the answer keeps it).
struct Answer {
    Steps steps;
    uint8_t counter = 0;
};

// Click answers with the character's toggle or the Plindo's step.
Answer toolkitAnswer(const View& v, uint8_t toggle);
Answer radioAnswer(const View& v, uint8_t toggle);
Answer plindoAnswer(const View& v, uint8_t step);
// The radio help with the help counter; no steps for phases 0, 5 and 6.
Answer helpAnswer(const View& v, uint8_t step);

// The rule explanation after the first spit.
Steps ruleSteps(const View& v);
// The solved speech of an area.
Steps solvedSteps(int32_t area);
// The top strip's words before the area is solved.
Steps topStripWords(int32_t area);

// Which introduction the scene plays, 1 to 5.
struct IntroFacts {
    bool practising = false;
    bool armsDown = false;     // the area was solved before
    bool introduced = false;   // the player heard introduction 1
    bool heardThisRun = false;
    int32_t priorScene = 0;
    int32_t area = 0;
};
int32_t chooseIntroduction(const IntroFacts& f);

// The queues of introductions 1, 2 and 3 (4 and 5 are no speech).
// freshBoard: the area block holds no game in progress.
struct IntroView {
    int32_t area = 0;
    int32_t level = 1;
    int32_t beetlesLeft = 0;
    bool practising = false;
    bool freshBoard = true;
};
Steps introductionSteps(int32_t introduction, const IntroView& v);

// The tool offer: the first offer or the one after a lost deal, with the
// tool held in the toolkit or missing.
Steps toolOfferSteps(int32_t area, bool again, bool held);

}  // namespace tvr2speech
