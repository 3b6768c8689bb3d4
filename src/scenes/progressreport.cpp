/*
 * Fills a panel with one row per entry of ProgressRowTable. The constructor makes the hidden panel
 * and close button; open shows both, connects the button and calls build, which reads the tally
 * label once and then sends each table entry to showPuzzleRow or showGameRow. Both take their
 * figures from playerDB's current record and create nothing for a row whose result is zero, so
 * parts of rows may stay null. Parts are stored by table position, not by puzzle number. Pressing
 * the button leads through closePressed and closeDone to the link the creator supplied.
 */
#include "scenes/progressreport.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/core/qxstream.h"
#include "framework/media/qxtwindow.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "runtime/alerts.h"
#include "runtime/eventq.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "scenes/shellparts.h"

// The position in this table is the index used for rows; the puzzle number only selects the score,
// so the entries can be reordered without touching the player's data. For example, puzzle 1 stands
// at index 5.
const ProgressRow ProgressRowTable[kProgressRows] = {
    {0, 440, 43, 14135},   {2, 440, 57, 14135},   {3, 440, 71, 14135},   {4, 440, 85, 14135},
    {5, 440, 99, 14135},   {1, 440, 113, 14135},  {6, 487, 141, 20846},  {7, 440, 179, 14136},
    {9, 440, 193, 14136},  {10, 440, 207, 14136}, {11, 440, 221, 14136}, {12, 440, 235, 14136},
    {8, 440, 249, 14136},  {13, 487, 277, 20846}, {14, 440, 315, 14137}, {15, 440, 329, 14137},
    {16, 440, 367, 20845}, {18, 440, 381, 20845}, {20, 440, 395, 20845}, {19, 440, 409, 20845},
    {17, 440, 423, 20845}, {21, 487, 451, 20846},
};

namespace {

bool isGameRow(int32_t puzzle) { return puzzle == 6 || puzzle == 13 || puzzle == 21; }

// "%4.4d" with every leading '0' a blank.
std::string blankedNumber(int32_t n) {
    // 57 prints as 0057 and becomes two blanks and 57. For 0 all four digits turn blank and the
    // loop stops at the terminating zero.
    char b[32];
    std::snprintf(b, sizeof b, "%4.4d", int(n));
    for (char* c = b; *c == '0'; ++c) *c = ' ';
    return b;
}

// Gives 0 to 5, and 0 without a player database. Any number other than 6 and 13 reads the bridge
// areas, so callers should pass game rows only.
int32_t finishedAreas(int32_t puzzle) {
    if (!playerDB) return 0;
    const PlayerRecord& r = playerDB->current;
    int32_t c = 0;
    for (int a = 0; a < 5; ++a) {
        int32_t flag = 0;
        if (puzzle == 6) flag = r.stages[a].everSolved;
        else if (puzzle == 13) flag = r.beetleAreas[a].everSolved;
        else flag = r.bridgeAreas[a].everSolved;
        if (flag != 0) ++c;
    }
    return c;
}

}  // namespace

ProgressReport::ProgressReport(int32_t z_, const QXLink* link) : RAnimation(14103, 11111, 11111), z(z_) {
    setZ(z);
    closeButton = new RAnimation(20844, 11111, 11111);
    closeButton->setZ(z + 1);
    QXLink::store(closeLink, link);
}

ProgressReport::~ProgressReport() {
    // Links to this report go first, so that no queued event calls into it while its parts are
    // being dropped.
    EventQ::cancelLinksTo(this);
    shell::drop(closeButton);
    shell::drop(playerName);
    for (RowParts& r : rows) {
        shell::drop(r.bar);
        shell::drop(r.percent);
        shell::drop(r.tally);
    }
    shell::dropSound(closeSound);
    delete closeLink;
    closeLink = nullptr;
}

// Meant to run once per report: build stores new bars and texts over the old pointers without
// dropping the earlier ones.
void ProgressReport::open() {
    show();
    play();
    closeButton->show();
    closeButton->play();
    const QXLinkToObj<ProgressReport> close(this, &ProgressReport::closePressed);
    shell::setMouseDown(closeButton, &close);
    build();
}

void ProgressReport::build() {
    // Must come before the rows, because showTally reads label.
    label = tallyLabel();
    showPlayerName();
    for (int i = 0; i < kProgressRows; ++i) {
        if (isGameRow(ProgressRowTable[i].puzzle)) showGameRow(i);
        else showPuzzleRow(i);
    }
}

RText* ProgressReport::text(int32_t x, int32_t y, int32_t size, const char* caption) {
    RText* t = new RText(x, y, 10, size, caption, 0, 0, gameWindow);
    t->setFont("Dado", 0, "Dado____", 0);
    t->setZ(z + 12);
    t->setMovable(0);
    t->show();
    return t;
}

void ProgressReport::showPlayerName() {
    // Zeroed, so without a player database the caption is an empty text.
    char name[kPlayerNameSize + 1] = {};
    if (playerDB) playerDB->curPlayerName(name);
    playerName = text(203, 8, 16, name);
}

void ProgressReport::showPuzzleRow(int i) {
    const ProgressRow& row = ProgressRowTable[i];
    int32_t right = 0, wrong = 0;
    // The range check guards the index into puzzleScores; a row that fails it counts as 0 right
    // and 0 wrong and stays empty.
    if (playerDB && row.puzzle >= 0 && row.puzzle < kNumPuzzlePairs) {
        right = playerDB->current.puzzleScores[row.puzzle].puzzleRight;
        wrong = playerDB->current.puzzleScores[row.puzzle].puzzleWrong;
    }
    float p = 0.0f;
    // The sum is tested before the division to avoid dividing by zero. 3 right and 4 wrong give
    // 42.86, which the cast below cuts to 42.
    if (right + wrong != 0 && right != 0) p = float(right) / float(right + wrong) * 100.0f;
    const int32_t n = int32_t(p);
    // Tests the cut value, so 1 right and 199 wrong, half a percent, also leave the row without
    // bar, percent and tally.
    if (n == 0) return;
    RAnimation* bar = new RAnimation(row.bar, row.x, row.y);
    QXScriptableObject::setClass(bar, "RAnimation");
    bar->setZ(z + 10);
    bar->play();
    // The percentage itself is the frame number: 42 percent seeks frame 42.
    bar->seekFrame(n);
    rows[i].bar = bar;
    showPercent(i, n);
    showTally(i, right, wrong);
    bar->show();
}

std::string ProgressReport::percentText(int32_t n) { return blankedNumber(n) + "%"; }

void ProgressReport::showPercent(int i, int32_t n) {
    const ProgressRow& row = ProgressRowTable[i];
    rows[i].percent = text(row.x + 25, row.y - 2, 13, percentText(n).c_str());
}

std::string ProgressReport::tallyLabel() {
    QXIStream* s = ResourceRegistry::getResource(802, "TEXT");
    if (!s) {
        reportScriptError("TEXT 802 not found: the tally has no label");
        return "";
    }
    std::string label;
    s->setBuffer(QXIStream::kWhole, nullptr);
    const int32_t n = s->fill();
    const uint8_t* data = s->readPtr;
    for (int32_t i = 0; data && i < n; ++i) {
        // Tested before the character is added, so the label never grows past 35. A null data
        // pointer ends the loop at once and gives an empty label.
        if (data[i] == '.' || data[i] == 0 || label.size() >= 35) break;
        label.push_back(char(data[i]));
    }
    delete s;
    return label;
}

std::string ProgressReport::labelFor(const std::string& label, int32_t right) {
    // Only the first '|' splits; a later one stays in the second form.
    const size_t bar = label.find('|');
    if (bar == std::string::npos) return label;
    return right == 1 ? label.substr(0, bar) : label.substr(bar + 1);
}

void ProgressReport::showTally(int i, int32_t right, int32_t wrong) {
    const ProgressRow& row = ProgressRowTable[i];
    char total[16];
    std::snprintf(total, sizeof total, "%d", int(right + wrong));
    // The last number is the count of all answers, not of the wrong ones: 3 right and 4 wrong end
    // in 7. Only the first number is padded to four places.
    const std::string tally = blankedNumber(right) + " " + labelFor(label, right) + " " + total;
    rows[i].tally = text(row.x + 90, row.y - 2, 13, tally.c_str());
}

void ProgressReport::showGameRow(int i) {
    const ProgressRow& row = ProgressRowTable[i];
    const int32_t c = finishedAreas(row.puzzle);
    if (c == 0) return;
    RAnimation* bar = new RAnimation(row.bar, row.x, row.y);
    QXScriptableObject::setClass(bar, "RAnimation");
    bar->setZ(z + 10);
    bar->play();
    // The count of finished areas is the frame, and each area is worth 20 percent: 3 areas seek
    // frame 3 and show 60%. Game rows get no tally.
    bar->seekFrame(c);
    bar->show();
    rows[i].bar = bar;
    char b[16];
    std::snprintf(b, sizeof b, "%d%%", int(c * 20));
    rows[i].percent = text(row.x + 25, row.y - 2, 13, b);
}

void ProgressReport::closePressed() {
    // A sound left from an earlier press is dropped before its pointer is overwritten.
    shell::dropSound(closeSound);
    closeSound = new RSound(14108, -1);
    const QXLinkToObj<ProgressReport> done(this, &ProgressReport::closeDone);
    shell::press(closeButton, closeSound, done);
}

void ProgressReport::closeDone() {
    shell::dropSound(closeSound);
    // Fired last, so nothing here touches the report after the receiver has run.
    QXLink::fire(closeLink);
}
