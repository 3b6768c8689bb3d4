// The Gizmark's progress report: the share of right answers of 19 puzzles
// and the finished areas of the three number games, as bars and texts,
// under the player's name. Computed once, when it opens.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"
#include "objects/ranimation.h"

class RSound;
class RText;

// {puzzle number, x, y, bar picture}, in display order. Puzzle numbers 6,
// 13 and 21 are the game rows (equation, beetle path, word bridge).
struct ProgressRow {
    int32_t puzzle;
    int32_t x;
    int32_t y;
    int16_t bar;
};
inline constexpr int kProgressRows = 22;
extern const ProgressRow ProgressRowTable[kProgressRows];

class ProgressReport : public RAnimation {
public:
    // Panel picture 14103 at z and close button 20844 at z + 1, not shown.
    ProgressReport(int32_t z, const QXLink* closeLink);
    ~ProgressReport() override;

    void open();
    void build();
    void showPlayerName();
    void showPuzzleRow(int row);
    void showPercent(int row, int32_t n);
    void showTally(int row, int32_t right, int32_t wrong);
    void showGameRow(int row);
    void closePressed();
    void closeDone();

    // " 100%", "  57%": "%4.4d" with its leading zeros blanked, then "%".
    static std::string percentText(int32_t n);
    // The tally label: "TEXT" 802 up to its first '.', at most 35
    // characters; "" when the resource is missing, which is reported (build
    // reads it once for all rows).
    static std::string tallyLabel();
    // The label's form for `right` answers: a label "singular|plural" gives
    // its first form for one answer and its second for any other count; a
    // label without '|' serves every count.
    static std::string labelFor(const std::string& label, int32_t right);

    struct RowParts {
        RAnimation* bar = nullptr;
        RText* percent = nullptr;
        RText* tally = nullptr;
    };

    QXLink* closeLink = nullptr;        // owned
    RAnimation* closeButton = nullptr;  // owned
    int32_t z = 0;
    RSound* closeSound = nullptr;       // owned
    RText* playerName = nullptr;        // owned
    RowParts rows[kProgressRows];       // owned
    std::string label;                  // read by build

private:
    RText* text(int32_t x, int32_t y, int32_t size, const char* caption);
};
