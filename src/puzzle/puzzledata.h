// The data sets of a drag-the-answer puzzle and the per-scene draw.
//
// One data set (DSEntry) says, for one play, the letter and the text or
// picture of each answer piece, the letter each drop target expects, what
// each puzzle text says and which picture each puzzle picture shows; every
// entry carries the number of its object. A lookup by number takes the
// entry added last. The draw keeps one bag of data-set numbers per scene
// number (PuzzleTrackerStruct) for the whole run, so a scene shows every
// data set once before any comes back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/randstep.h"

struct AnswerEntry {
    int32_t id = 0;
    char letter = 0;
    std::string text;  // a caption, or a picture resource id in decimal
};

struct ContainerEntry {
    int32_t id = 0;
    char letter = 0;
};

struct PuzzleTextEntry {
    int32_t id = 0;
    std::string text;
};

struct PuzzleGraphicEntry {
    int32_t id = 0;
    int16_t resourceId = 0;
};

struct DSEntry {
    explicit DSEntry(int32_t number) : id(number) {}

    const AnswerEntry* findAnswer(int32_t number) const;
    const ContainerEntry* findContainer(int32_t number) const;
    const PuzzleTextEntry* findText(int32_t number) const;
    const PuzzleGraphicEntry* findGraphic(int32_t number) const;

    int32_t id = 0;
    int32_t rewardAnim = 0;
    // In the order added; lookups take the last match.
    std::vector<AnswerEntry> answers;
    std::vector<ContainerEntry> containers;
    std::vector<PuzzleTextEntry> texts;
    std::vector<PuzzleGraphicEntry> graphics;
};

struct PuzzleTrackerStruct {
    int32_t sceneNumber = 0;
    std::unique_ptr<RandStep> bag;  // the numbers not drawn yet
    int32_t dataSetCount = 0;
    int32_t lastDrawn = 0;
};
