/*
 * Runs a drag-the-answer puzzle from the deal to the verdict. The script first fills numbered data
 * sets; Start draws one and deals it by id to the pieces, targets, texts and graphics. From then
 * on each piece reports its drops to AnswerDropped, which snaps it into a target or sends it home
 * and, once the board is complete, passes the verdict of CheckSolution to finish. A right board is
 * frozen and fires puzzleSolved; a wrong one fires puzzleWrong and goes home when the timer ends
 * or the player picks up a piece. A piece's containerId and its target's filled flag describe the
 * same placement and must change together.
 */
#include "puzzle/rpuzzle.h"

#include <cstdio>
#include <cstdlib>

#include "engine/rvar.h"
#include "framework/core/qxlink.h"
#include "framework/media/qxtwindow.h"
#include "objects/ralarm.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "puzzle/puzzlefont.h"
#include "puzzle/ranswer.h"
#include "puzzle/rcontainer.h"
#include "puzzle/rpuzzlegraphic.h"
#include "puzzle/rpuzzletext.h"
#include "runtime/alerts.h"
#include "runtime/currentscene.h"
#include "runtime/gamemain.h"
#include "runtime/released.h"

RPuzzle* RPuzzle::current = nullptr;
// Static, so the draws of a scene carry on when its puzzle is deleted and made again. There is at
// most one tracker per scene number.
std::vector<std::unique_ptr<PuzzleTrackerStruct>> RPuzzle::trackers;

namespace {

// Script values arrive as a text pointer in an integer; null counts as 0.
int32_t textValue(std::intptr_t text) {
    const char* t = reinterpret_cast<const char*>(text);
    return t ? std::atoi(t) : 0;
}

int32_t argValue() { return std::atoi(QXScriptableObject::nextArg()); }

// The next entry is read after the callback returns, so the callback must not remove the entry it
// was given.
template <class T, class F>
void forEach(QXList<T>& list, F f) {
    for (auto* e = list.head; e; e = e->next) f(e->item);
}

// Whether a link calls into the puzzle.
bool linksTo(const QXLink* link, const RPuzzle* puzzle) { return link && link->target() == puzzle; }

}  // namespace

RPuzzle::RPuzzle() { current = this; }

RPuzzle::~RPuzzle() {
    // Tells a finish that is still running further up the stack that its puzzle is gone.
    if (deathFlag_) *deathFlag_ = true;
    // A newer puzzle may have taken over as current already; its pointer must stay.
    if (current == this) current = nullptr;
    // The pieces can outlive the puzzle, so every link that calls into it and every pointer to a
    // sound it owns is taken away here. Links to other objects are left alone.
    forEach(RAnswer::all, [this](RAnswer* piece) {
        if (linksTo(piece->dropLink, this)) piece->setDropLink(nullptr);
        if (linksTo(piece->pickupLink, this)) piece->setPickupLink(nullptr);
        for (const auto& sound : sounds_)
            if (piece->pickupSound == sound.get()) piece->pickupSound = nullptr;
        if (piece == lastDropped) lastDropped = nullptr;
    });
    delete wrongTimer;
    wrongTimer = nullptr;
}

// ---- play -------------------------------------------------------------------------

void RPuzzle::Start() {
    // When no data set can be drawn the board stays as it was.
    currentDataSet = chooseDataSet();
    if (!currentDataSet) return;
    applyAnswers();
    applyContainers();
    applyTexts();
    applyGraphics();
}

// Ids must run from 1 to the number of live pieces without gaps. With pieces 1, 2 and 4 the count
// is 3: id 3 is reported and skipped, and piece 4 is not dealt.
void RPuzzle::applyAnswers() {
    const int32_t n = RAnswer::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        const AnswerEntry* entry = currentDataSet->findAnswer(i);
        RAnswer* piece = RAnswer::find(i);
        if (!piece) reportScriptError("Bad RAnswer id:  %d", i);
        if (!entry) reportScriptError("Bad answer entry id:  %d,", i);
        if (!piece || !entry) continue;
        piece->setLetter(entry->letter);
        // The entry's text has two uses: the words of a text piece, or the tile resource id in
        // digits for a picture piece.
        if (piece->textPiece) piece->setText(entry->text.c_str());
        else piece->setTileResId(std::atoi(entry->text.c_str()));
        // The tile must exist before the move home, because goHome carries it along with the
        // piece.
        piece->createTile();
        piece->goHome();
        // The link carries the piece as its value, which is how AnswerDropped knows what was
        // dropped.
        const QXLinkToObj<RPuzzle> drop(this, &RPuzzle::AnswerDropped, reinterpret_cast<std::intptr_t>(piece));
        piece->setDropLink(&drop);
        const QXLinkToObj<RPuzzle> pick(this, &RPuzzle::answerPickedUp);
        piece->setPickupLink(&pick);
        // Handed over at the deal, so a pickup sound set afterwards reaches the pieces only at the
        // next Start.
        piece->pickupSound = pickupSound;
    }
}

void RPuzzle::applyContainers() {
    const int32_t n = RContainer::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        RContainer* target = RContainer::find(i);
        if (!target) {
            reportScriptError("Bad RContainer id:  %d", i);
            continue;
        }
        const ContainerEntry* entry = currentDataSet->findContainer(i);
        if (!entry) {
            reportScriptError("Missing container entry: %d", i);
            continue;
        }
        // Only the letter comes from the data set; rectangle and drop point stay as the script set
        // them.
        target->letter = entry->letter;
    }
}

void RPuzzle::applyTexts() {
    const int32_t n = RPuzzleText::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        RPuzzleText* text = RPuzzleText::find(i);
        const PuzzleTextEntry* entry = currentDataSet->findText(i);
        if (!text) reportScriptError("Bad RPuzzleText id:  %d", i);
        if (!entry) reportScriptError("Missing puzzle text entry: %d", i);
        // Either half may be absent; both are reported above before the id is skipped.
        if (!text || !entry) continue;
        text->setText(entry->text.c_str());
        text->show();
    }
}

void RPuzzle::applyGraphics() {
    const int32_t n = RPuzzleGraphic::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        RPuzzleGraphic* graphic = RPuzzleGraphic::find(i);
        const PuzzleGraphicEntry* entry = currentDataSet->findGraphic(i);
        if (!graphic) reportScriptError("Bad RPuzzleGraphic id:  %d", i);
        if (!entry) reportScriptError("Missing puzzle graphic entry: %d", i);
        if (!graphic || !entry) continue;
        graphic->setPicture(entry->resourceId);
        graphic->show();
    }
}

// ---- judging ------------------------------------------------------------------------

void RPuzzle::AnswerDropped(std::intptr_t value) {
    auto* piece = reinterpret_cast<RAnswer*>(value);
    if (!piece) return;
    lastDropped = piece;
    // The old target is emptied before the search, so a piece can be dropped back into the target
    // it came from.
    leaveContainer(piece);
    RContainer* target = bestContainer(piece);
    if (!target) {
        piece->containerId = 0;
        piece->goHome();
        if (goHomeSound) goHomeSound->play();
    } else if (rejectInvalidAnswers && !containerLetterUsed(target)) {
        piece->containerId = 0;
        piece->goHome();
        if (goHomeSound) goHomeSound->play();
        return;
    } else {
        target->filled = 1;
        piece->containerId = target->id;
        const QXRect& at = target->snapPoint();
        // A negative dropZ leaves the piece at its present z.
        piece->moveTo(at.left, at.top, target->dropZ);
        piece->markDirty();
        if (snapSound) snapSound->play();
    }
    // With 3 targets and 5 pieces, a solveOnAnswer of 0 judges as soon as the 3 targets are
    // filled. Any other value waits until no piece is left at home, which suits boards with spare
    // targets.
    const int32_t complete = solveOnAnswer == 0 ? allContainersFilled() : allAnswersPlaced();
    // Must stay the last step: handlers run by finish may delete this puzzle.
    if (complete) finish(CheckSolution());
}

// Frees the target only. The piece keeps its old containerId, which AnswerDropped overwrites on
// each of its paths.
void RPuzzle::leaveContainer(RAnswer* piece) {
    if (piece->containerId == 0) return;
    if (RContainer* target = RContainer::find(piece->containerId)) target->filled = 0;
}

// Picks the free target that shares the largest area with the tile. Overlaps of 30 by 50 and 40 by
// 50 give 1500 and 2000, so the second wins. On a tie the lower id stays, and an overlap without
// area never counts. A piece without a tile finds no target.
RContainer* RPuzzle::bestContainer(RAnswer* piece) {
    if (!piece->tile) return nullptr;
    const QXRect tileRect = piece->tile->bounds();
    RContainer* best = nullptr;
    int64_t bestArea = 0;
    const int32_t n = RContainer::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        RContainer* target = RContainer::find(i);
        if (!target || target->filled || !piece->touchesRect(target->rect)) continue;
        const QXRect common = tileRect & target->rect;
        // Widened before multiplying, since the product of two 32-bit sides may not fit in 32
        // bits.
        const int64_t area = common.hasArea() ? int64_t(common.width()) * common.height() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = target;
        }
    }
    return best;
}

int32_t RPuzzle::allContainersFilled() {
    const int32_t n = RContainer::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        RContainer* target = RContainer::find(i);
        // Ids without a target are passed over, so a gap in the numbering does not block the
        // verdict.
        if (target && !target->filled) return 0;
    }
    return 1;
}

int32_t RPuzzle::allAnswersPlaced() {
    const int32_t n = RAnswer::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        RAnswer* piece = RAnswer::find(i);
        // A containerId of 0 means at home, so one such piece is enough to hold back the verdict.
        if (piece && piece->containerId == 0) return 0;
    }
    return 1;
}

// Compares letters, not ids, so two pieces lettered A may swap places. Pieces at home are passed
// over: a spare piece does not spoil the solution. The loop ends at the first mismatch.
int32_t RPuzzle::CheckSolution() {
    int32_t right = 1;
    const int32_t n = RAnswer::all.count;
    for (int32_t i = 1; i <= n && right; ++i) {
        RAnswer* piece = RAnswer::find(i);
        if (!piece || piece->containerId == 0) continue;
        // A target the script dropped holds nothing.
        RContainer* target = RContainer::find(piece->containerId);
        if (!target) continue;
        if (piece->letter() != target->letter) right = 0;
    }
    // A solved board takes no more drops. One of these links is the one now running; the piece
    // defers deleting a link while its own call runs.
    if (right) forEach(RAnswer::all, [](RAnswer* piece) { piece->setDropLink(nullptr); });
    return right;
}

void RPuzzle::finish(int32_t right) {
    // The scene's handlers may drop the puzzle.
    bool dead = false;
    // The flag lives on the stack, so it can still be read when the puzzle itself is gone.
    deathFlag_ = &dead;
    sceneInterruptQueue();
    if (dead) return;
    // Cleared before the local flag goes out of scope; otherwise the destructor would later write
    // to a dead stack slot.
    deathFlag_ = nullptr;
    if (right) {
        // All pieces are made inert before the first solve animation is started.
        forEach(RAnswer::all, [](RAnswer* piece) { piece->makeInert(); });
        forEach(RAnswer::all, [](RAnswer* piece) {
            if (piece->containerId != 0) piece->playSolveAnimation();
        });
        // Comes after the solve animations are started, and hides the placed pieces only.
        if (hideAnswer) hideAnswers();
        forEach(RPuzzleText::all, [](RPuzzleText* text) {
            if (text->hideOnSolve) text->hide();
        });
        forEach(RPuzzleGraphic::all, [](RPuzzleGraphic* graphic) {
            if (graphic->hideOnSolve) graphic->hide();
        });
        // Fired last, after all the hiding: the script's handler may delete the puzzle, and
        // nothing here touches it afterwards.
        trigger("puzzleSolved");
    } else {
        // Started before the event, so the way home is already set up when the script's handler
        // runs.
        startWrongTimer();
        trigger("puzzleWrong");
    }
}

// Replaces a timer still waiting, so there is at most one. A non-null wrongTimer also means that a
// wrong board is waiting to be cleared, which answerPickedUp relies on.
void RPuzzle::startWrongTimer() {
    delete wrongTimer;
    wrongTimer = new RAlarm(1);
    const QXLinkToObj<RPuzzle> home(this, &RPuzzle::sendAllHome);
    wrongTimer->setDoneLink(&home);
    wrongTimer->start();
}

void RPuzzle::dropWrongTimer() {
    if (!wrongTimer) return;
    // This may run inside the timer's own call: it goes at the next turn.
    wrongTimer->running = 0;
    releaseForDeletion(wrongTimer);
    // From here on no wrong board is waiting, so a later pickup does not send the pieces home
    // again.
    wrongTimer = nullptr;
}

// Reached from the timer's end or from a pickup during the wait, whichever comes first; dropping
// the timer at once keeps the other from following.
void RPuzzle::sendAllHome() {
    dropWrongTimer();
    // The trinket that has captured the mouse is left where it is, so a piece being dragged is not
    // pulled away from the player.
    QXTrinket* held = gameWindow ? gameWindow->captured : nullptr;
    forEach(RAnswer::all, [held](RAnswer* piece) {
        if (piece == held) return;
        piece->containerId = 0;
        piece->goHome();
    });
    // Every target is emptied, even the one a held piece came from. That piece keeps its
    // containerId until its own drop settles it.
    forEach(RContainer::all, [](RContainer* target) { target->filled = 0; });
    if (goHomeSound) goHomeSound->play();
}

void RPuzzle::answerPickedUp() {
    // Lets the player go on without waiting for the timer. With no wrong board pending a pickup
    // changes nothing.
    if (wrongTimer) sendAllHome();
}

// Looks at every piece, placed or not: the question is whether the letter was dealt at all.
int32_t RPuzzle::containerLetterUsed(RContainer* target) {
    const int32_t n = RAnswer::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        RAnswer* piece = RAnswer::find(i);
        if (piece && piece->letter() == target->letter) return 1;
    }
    return 0;
}

// ---- hiding ---------------------------------------------------------------------------

void RPuzzle::hideAnswers() {
    forEach(RAnswer::all, [](RAnswer* piece) {
        // Pieces still at home stay visible.
        if (piece->containerId != 0) piece->hidePiece();
    });
}

void RPuzzle::hideAnswerTexts() {
    forEach(RAnswer::all, [](RAnswer* piece) { piece->hideText(); });
}

void RPuzzle::hidePuzzleTexts() {
    forEach(RPuzzleText::all, [](RPuzzleText* text) { text->hide(); });
}

void RPuzzle::hideAllPuzzleGraphics() {
    forEach(RPuzzleGraphic::all, [](RPuzzleGraphic* graphic) { graphic->hide(); });
}

// ---- data sets ------------------------------------------------------------------------

DSEntry* RPuzzle::findOrAddDataSet(int32_t id) {
    for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it)
        if ((*it)->id == id) return it->get();
    // Each entry is allocated on its own, so pointers such as currentDataSet stay valid while the
    // vector grows.
    dataSets.push_back(std::make_unique<DSEntry>(id));
    return dataSets.back().get();
}

// Draws a number from the scene's bag and returns the data set with that id. The sets must be
// numbered 1 to their count: with ids 1, 2 and 5 a draw of 3 finds nothing, is reported and gives
// null.
DSEntry* RPuzzle::chooseDataSet() {
    if (!gCurrentScene) {
        reportScriptError("RPuzzle: no scripted scene to draw a data set for.");
        return nullptr;
    }
    const int32_t scene = gCurrentScene->sceneNumber();
    const int32_t count = static_cast<int32_t>(dataSets.size());
    PuzzleTrackerStruct* tracker = nullptr;
    auto found = trackers.begin();
    for (; found != trackers.end(); ++found)
        if ((*found)->sceneNumber == scene) {
            tracker = found->get();
            break;
        }
    // A bag fits only the number of sets it was made for. If scene 7 had 3 sets and now has 4, the
    // old bag could not yield 4, so a new one over 1 to 4 replaces it.
    if (tracker && tracker->dataSetCount == count) {
        tracker->lastDrawn = tracker->bag->next();
        // A negative draw is taken as a used-up bag, and a fresh one is started below.
        if (tracker->lastDrawn < 0) tracker = nullptr;
    } else {
        tracker = nullptr;
    }
    if (!tracker) {
        // Here found is either the end or the scene's outdated tracker, which must go before the
        // new one is added to keep one per scene.
        if (found != trackers.end()) trackers.erase(found);
        auto made = std::make_unique<PuzzleTrackerStruct>();
        made->sceneNumber = scene;
        made->bag = std::make_unique<RandStep>(1, count);
        made->dataSetCount = count;
        made->lastDrawn = made->bag->next();
        tracker = made.get();
        // The tracker pointer taken above stays good after the move, because only ownership
        // changes hands.
        trackers.push_back(std::move(made));
    }
    for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it)
        if ((*it)->id == tracker->lastDrawn) return it->get();
    reportScriptError("RPuzzle: no data set numbered %d.", tracker->lastDrawn);
    return nullptr;
}

void RPuzzle::setRewardAnim(int32_t rewardAnim, int32_t dataSetId) {
    findOrAddDataSet(dataSetId)->rewardAnim = rewardAnim;
}

void RPuzzle::clearTrackers() { trackers.clear(); }

// ---- script members -------------------------------------------------------------------

void RPuzzle::getHasAnswerText(std::intptr_t buffer) {
    const char* name = nextArg();
    // The cast also gives null for an object of another type. After the report the script still
    // gets an answer, 0.
    auto* target = dynamic_cast<RContainer*>(theHeap.objectNamed(name));
    if (!target) reportScriptError("RPuzzle::yGetHasAnswer -- container name not found.");
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%d", target ? containerLetterUsed(target) : 0);
}

void RPuzzle::setHideAnswerText(std::intptr_t t) { hideAnswer = textValue(t); }
// Stored in the font settings shared by all answers, not in this puzzle.
void RPuzzle::setCenterAnswerText(std::intptr_t t) { gAnswerFont.centre = textValue(t); }
void RPuzzle::setCenterPuzzleText(std::intptr_t t) { gPuzzleTextFont.centre = textValue(t); }
void RPuzzle::setAnswerOverCursorText(std::intptr_t t) { answerOverCursor = textValue(t); }
void RPuzzle::setAnswerGrabCursorText(std::intptr_t t) { answerGrabCursor = textValue(t); }
void RPuzzle::setSnapSoundText(std::intptr_t t) { snapSound = makeSound(t); }
void RPuzzle::setGoHomeSoundText(std::intptr_t t) { goHomeSound = makeSound(t); }
void RPuzzle::setPickupSoundText(std::intptr_t t) { pickupSound = makeSound(t); }
void RPuzzle::setSolveOnAnswerText(std::intptr_t t) { solveOnAnswer = textValue(t); }
void RPuzzle::setRejectInvalidAnswersText(std::intptr_t t) { rejectInvalidAnswers = textValue(t); }

void RPuzzle::setScrambleAnswersText(std::intptr_t t) {
    // Start deals by id, so the new numbering shows at the next deal. A value of 0 leaves the
    // numbers alone.
    if (textValue(t) != 0) RAnswer::scramble();
}

RSound* RPuzzle::makeSound(std::intptr_t text) {
    // Replaced sounds are kept until the puzzle ends, because pieces may still point to an earlier
    // pickup sound.
    sounds_.push_back(std::make_unique<RSound>(textValue(text), -1));
    return sounds_.back().get();
}

void RPuzzle::setRewardAnimText(std::intptr_t t) {
    const int32_t reward = textValue(t);
    // The value assigned is the reward; the data set it belongs to is the next script argument.
    setRewardAnim(reward, argValue());
}

void RPuzzle::getRewardAnimText(std::intptr_t buffer) {
    // Gives 0 until a data set has been drawn.
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%d",
                  currentDataSet ? currentDataSet->rewardAnim : 0);
}

// Takes the set id, then a letter and a text for each live piece: with 3 pieces, 7 arguments. The
// pieces must therefore be created before this call, or too few pairs are read.
void RPuzzle::scriptSetAnswer() {
    DSEntry* set = findOrAddDataSet(argValue());
    const int32_t n = RAnswer::all.count;
    for (int32_t i = 1; i <= n; ++i) {
        const char letter = nextArg()[0];
        set->answers.push_back(AnswerEntry{i, letter, nextArg()});
    }
}

void RPuzzle::scriptSetContainer() {
    DSEntry* set = findOrAddDataSet(argValue());
    const int32_t n = RContainer::all.count;
    // One letter per live target, so the targets must exist first too; 4 targets take 5 arguments
    // with the set id.
    for (int32_t i = 1; i <= n; ++i) set->containers.push_back(ContainerEntry{i, nextArg()[0]});
}

void RPuzzle::scriptSetPuzzleText() {
    DSEntry* set = findOrAddDataSet(argValue());
    // Unlike answers and targets, texts are added one per call and name their own id.
    const int32_t id = argValue();
    set->texts.push_back(PuzzleTextEntry{id, nextArg()});
}

void RPuzzle::scriptSetPuzzleGraphic() {
    DSEntry* set = findOrAddDataSet(argValue());
    const int32_t n = RPuzzleGraphic::all.count;
    // Resource ids are narrowed to 16 bits here.
    for (int32_t i = 1; i <= n; ++i) set->graphics.push_back(PuzzleGraphicEntry{i, static_cast<int16_t>(argValue())});
}

void RPuzzle::scriptSetRewardAnim() {
    // Read in a statement of its own: C++ does not fix the order in which the arguments of one
    // call are evaluated, and two reads there could swap.
    const int32_t reward = argValue();
    setRewardAnim(reward, argValue());
}

// Kind 0 is followed by face, file, size and colour, kind 1 by number and colour. For any other
// kind nothing more is read and the font stays as it is.
void RPuzzle::setAnswerFont() {
    const int32_t kind = argValue();
    if (kind == 0) {
        // Copied into strings, so the names do not depend on what later nextArg calls do to the
        // text.
        const std::string face = nextArg();
        const std::string file = nextArg();
        const int32_t size = argValue();
        RAnswer::setFont(face.c_str(), file.c_str(), size, argValue());
    } else if (kind == 1) {
        const int32_t number = argValue();
        RAnswer::setBitmapFont(number, argValue());
    }
}

void RPuzzle::setPuzzleTextFont() {
    const int32_t kind = argValue();
    if (kind == 0) {
        const std::string face = nextArg();
        const std::string file = nextArg();
        // Size is read before the call so that it comes ahead of the colour.
        const int32_t size = argValue();
        RPuzzleText::setFont(face.c_str(), file.c_str(), size, argValue());
    } else if (kind == 1) {
        const int32_t number = argValue();
        RPuzzleText::setBitmapFont(number, argValue());
    }
}

void RPuzzle::declareMembers() {
    using L = QXLinkToObj<RPuzzle>;
    const L ignore(this, &RPuzzle::ignoreText);
    const L hasAnswer(this, &RPuzzle::getHasAnswerText);
    // Read-only for the script: a value written to it is ignored.
    addDataProperty("hasAnswer", &ignore, &hasAnswer);
    struct Setter {
        const char* name;
        void (RPuzzle::*set)(std::intptr_t);
    };
    // Write-only: their getters write nothing.
    static const Setter setters[] = {
        {"hideAnswer", &RPuzzle::setHideAnswerText},
        {"centerAnswerText", &RPuzzle::setCenterAnswerText},
        {"centerPuzzleText", &RPuzzle::setCenterPuzzleText},
        {"answerOverCursor", &RPuzzle::setAnswerOverCursorText},
        {"answerGrabCursor", &RPuzzle::setAnswerGrabCursorText},
        {"snapSound", &RPuzzle::setSnapSoundText},
        {"goHomeSound", &RPuzzle::setGoHomeSoundText},
        {"pickupSound", &RPuzzle::setPickupSoundText},
        {"scrambleAnswers", &RPuzzle::setScrambleAnswersText},
        {"solveOnAnswer", &RPuzzle::setSolveOnAnswerText},
        {"rejectInvalidAnswers", &RPuzzle::setRejectInvalidAnswersText},
    };
    // The property name and the member to call stand in one table row, so a new setting needs only
    // a row and its setter.
    for (const Setter& s : setters) {
        const L set(this, s.set);
        addDataProperty(s.name, &set, &ignore);
    }
    struct Method {
        const char* name;
        void (RPuzzle::*call)();
    };
    // Both play and start lead to Start.
    static const Method methods[] = {
        {"play", &RPuzzle::Start},
        {"start", &RPuzzle::Start},
        {"setAnswer", &RPuzzle::scriptSetAnswer},
        {"setContainer", &RPuzzle::scriptSetContainer},
        {"setPuzzleText", &RPuzzle::scriptSetPuzzleText},
        {"setPuzzleGraphic", &RPuzzle::scriptSetPuzzleGraphic},
        {"setAnswerFont", &RPuzzle::setAnswerFont},
        {"setPuzzleTextFont", &RPuzzle::setPuzzleTextFont},
        {"setRewardAnim", &RPuzzle::scriptSetRewardAnim},
        {"hideAllPuzzleGraphics", &RPuzzle::hideAllPuzzleGraphics},
    };
    for (const Method& m : methods) {
        const L link(this, m.call);
        addMethodProperty(m.name, &link);
    }
    const L rs(this, &RPuzzle::setRewardAnimText), rg(this, &RPuzzle::getRewardAnimText);
    addDataProperty("rewardAnim", &rs, &rg);
    // The two verdicts of finish, which the script can handle.
    addEventProperty("puzzleSolved");
    addEventProperty("puzzleWrong");
}

QXScriptableObject* RPuzzle::create() { return new RPuzzle; }

namespace {

// Built at program start, it ties the script name to the factory.
QXSR puzzleClass("RPuzzle", RPuzzle::create);

// The constant exists only to run the assignment at program start, which gives the game services a
// way to clear the trackers without a puzzle at hand.
const bool trackersCleared = (gameServices.clearPuzzleTrackers = RPuzzle::clearTrackers, true);

}  // namespace
