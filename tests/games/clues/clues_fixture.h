// Shared set-up of the clue-game tests: the scene-object fixture with a
// full 640 x 480 game window, a run log, and small helpers to read clue
// data sets from text.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "games/clues/krdataset.h"
#include "objects/objects_fixture.h"
#include "runtime/alerts.h"

namespace cluetest {

using namespace objtest;

// A table of the kind the scenes pass: lower-case, ended by null.
inline const char* const kWords[] = {"eye", "chin", "spear", "knee", "foot", "nose", "ear", nullptr};

inline Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The clue lines, then the answer's keyword indices.
struct ReadBack {
    std::vector<std::string> clues;
    std::vector<int32_t> parts;
};
inline ReadBack readBack(KRDataSet& set) {
    ReadBack out;
    set.rewindClues();
    while (const char* line = set.nextClueText()) out.clues.emplace_back(line);
    set.rewindParts();
    for (bool more = set.hasPart(); more; more = set.advancePart() != 0) out.parts.push_back(set.currentPart());
    set.rewindParts();
    return out;
}

class ClueFixture : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        char tmpl[] = "/tmp/qxcluelogXXXXXX";
        if (mkdtemp(tmpl)) logDir_ = tmpl;
        logPath_ = logDir_ + "/run.log";
        openGameLog(logPath_);
    }
    void TearDown() override {
        closeGameLog();
        ObjectFixture::TearDown();
        if (!logDir_.empty()) std::filesystem::remove_all(logDir_);
    }

    QXRect gameWindowRect() const override { return QXRect{0, 0, 640, 480}; }

    // A press at a window point with the point as the current event's.
    static void pressAt(int32_t x, int32_t y) { pressAtAsEvent(x, y); }

    // The run log's lines that hold `part`.
    std::vector<std::string> logLines(const std::string& part) const {
        std::vector<std::string> out;
        std::ifstream in(logPath_);
        std::string line;
        while (std::getline(in, line))
            if (line.find(part) != std::string::npos) out.push_back(line);
        return out;
    }

    std::string logDir_;
    std::string logPath_;
};

}  // namespace cluetest
