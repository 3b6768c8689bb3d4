// The beetle scene's play: the tool's deal, the step rule and its outcomes,
// the flowers and the win.
#include <algorithm>

#include "actions/actionqueue.h"
#include "actions/animact.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/resactions.h"
#include "actions/soundaction.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxtwindow.h"
#include "games/beetles/tvr2actions.h"
#include "games/beetles/tvr2beetle.h"
#include "games/beetles/tvr2dataset.h"
#include "games/beetles/tvr2play.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2scene.h"
#include "games/beetles/tvr2tiles.h"
#include "objects/rchotspot.h"
#include "objects/rsound.h"
#include "platform/random.h"
#include "runtime/released.h"
#include "scenes/toolkit.h"
#include "scenes/toolkitactions.h"

namespace {

constexpr int16_t kToolRefusedSound = 13419;
constexpr int16_t kRefusedSound = 13420;

// Gives the platform's generator the plain function type that shuffleOrder takes.
int32_t drawRandom() { return platform::nextRandom(); }

}  // namespace

// ---- the tool and the deal -------------------------------------------------------

int32_t TVR2Scene::acceptTool(int32_t toolId, QXRect dropRect) {
    // Returns 1 once a deal has started, else 0. While the running action cannot be interrupted,
    // or when the tool is dropped on the toolkit, it is refused without a word. The later refusals
    // are spoken, and their order decides which reason the player hears: solved, beetles still in
    // play, wrong tool.
    if (!interruptAction()) return 0;
    if (toolkit && toolkit->touchesRect(dropRect)) return 0;
    if (phase == kSolvedNow || phase == kSolvedBefore) {
        runQueue({new SoundAction(kToolRefusedSound), says(radioCharacter, 13562)}, nullptr);
        return 0;
    }
    if (beetlesLeft > 0) {
        runQueue({new SoundAction(kToolRefusedSound), says(toolkitCharacter, 13504)}, nullptr);
        return 0;
    }
    // Each area takes one tool, its index added to kFirstBeetleTool. Another area's beetle tool
    // gets a different answer from a tool that has nothing to do with beetles.
    if (toolId != area + kFirstBeetleTool) {
        const bool beetleTool = toolId >= kFirstBeetleTool && toolId < kFirstBeetleTool + 5;
        runQueue({new SoundAction(kToolRefusedSound), says(toolkitCharacter, beetleTool ? 13503 : 13729)}, nullptr);
        return 0;
    }
    // The shuffle must come before the deal, as dealBeetles reads `order` to place the beetles.
    tvr2play::shuffleOrder(order, beetleCount_, drawRandom);
    dealBeetles();
    if (waitingRowCover) waitingRowCover->show();
    // The resource group depends on the size of the deal and is held just around the spit: loaded
    // first in the queue, unloaded after the spit picture.
    const int16_t group = int16_t(kSpitGroup + beetleCount_);
    auto* spitPicture = new AnimAction(kSpitPicture, tvr2play::spitX(beetleCount_), kUseRegPoint, 14, kSpitSound);
    spitPicture->setColorRemap(2, SpitBeetlesAction::remapFor(area), 0);
    ActionQueue* queue = owningQueueOf({new LoadResourceGroupAction(group), new SpitBeetlesAction(this, 14), spitPicture,
                                        new UnloadResourceGroupAction(group), new CloseToolkitAction(this),
                                        says(radioCharacter, 13550)});
    // The explanation takes the place of enableBeetles as the step after the queue; clearing the
    // flag lets the next deal go straight to enableBeetles.
    if (explainRulesPending) {
        explainRulesPending = 0;
        runWith(queue, &TVR2Scene::explainRules);
    } else {
        runWith(queue, &TVR2Scene::enableBeetles);
    }
    phase = kPlaying;
    return 1;
}

// Counts beetlesLeft afresh while dealing, so it matches the beetles really made even when the
// data set runs out early. The data set in play is handed over to this method, which deletes it.
void TVR2Scene::dealBeetles() {
    TVR2DataSet* dataSet = dataSetInPlay();
    dataSet->rewindBeetles();
    beetlesLeft = 0;
    for (int32_t i = 0; i < beetleCount_; ++i) {
        const BeetleSpec spec = dataSet->nextBeetle();
        // A data set shorter than the deal makes no beetle from the end mark.
        if (spec.colour < 0 || spec.number < 0) break;
        // The data set's order is not the waiting order. With two beetles and an order of 1, 0 the
        // first one read waits at place 1 (x 359) and the second at place 0 (x 296).
        const int32_t place = order[i];
        delete beetles[place];
        beetles[place] = new TVR2Beetle(spec.number, spec.colour, tvr2play::waitingRowX(beetleCount_, place), 13, this);
        ++beetlesLeft;
    }
    delete dataSet;
    writeBeetleOrder();
}

void TVR2Scene::enableBeetles() {
    for (TVR2Beetle* b : beetles)
        if (b) b->setMovable(1);
}

void TVR2Scene::spitBeetle(int32_t place) {
    if (place >= 0 && place < kMaxBeetles && beetles[place]) beetles[place]->playSpit(nullptr);
}

void TVR2Scene::settleBeetles() {
    for (TVR2Beetle* b : beetles)
        if (b) b->settle();
}

int32_t TVR2Scene::stairsPending() { return stairs && !stairs->lowered ? 1 : 0; }

// ---- the step rule ---------------------------------------------------------------

void TVR2Scene::tileClicked(int32_t column, int32_t row) {
    if (!interruptAction()) return;
    // Before the tool has been used, a click on the board earns a hint, given in turn by the radio
    // and the toolkit character. The wording depends on whether the tool is offered or missing.
    if (phase == kToolOffered || phase == kToolMissing) {
        const bool offered = phase == kToolOffered;
        if (tileClickToggle == 0) runWith(says(radioCharacter, offered ? 13552 : 13553), nullptr);
        else runWith(says(toolkitCharacter, offered ? 13512 : 13716), nullptr);
        tileClickToggle = tileClickToggle == 0 ? 1 : 0;
        return;
    }
    // A click moves just the beetle already on the board; without one it does nothing, since a
    // waiting beetle enters by being dropped.
    if (phase == kPlaying && activeBeetle) moveBeetle(activeBeetle, column, row);
}

void TVR2Scene::moveBeetle(TVR2Beetle* b, int32_t c, int32_t r) {
    // Handles both drops and tile clicks. After the silent refusals it deals with a second beetle,
    // then with the entry of a first one, then with the beetle on the board: a step back, a cell
    // out of reach, a legal step, and finally the loss. The order matters, because what reaches
    // the end costs the beetle; every earlier refusal leaves it in play.
    if (!interruptAction()) return;
    // The interruption may have ended a leave: that beetle is gone.
    if (placeOf(b) < 0 || !tiles) return;
    // `lowered` is set as the lowering starts, so no step is taken while the stairs are still
    // moving.
    if (stairs && stairs->lowered) return;
    const bool level3 = level == 3;
    if (activeBeetle && activeBeetle != b) {
        if (otherBeetleToggle == 0) runQueue({eyes(), says(nullptr, 13650), says(nullptr, level3 ? 13653 : 13651)}, nullptr);
        else runQueue({eyes(), says(nullptr, 13652)}, nullptr);
        otherBeetleToggle = otherBeetleToggle == 0 ? 1 : 0;
        return;
    }
    if (c == b->column && r == b->row) return;
    // Holes are ignored without a word, so a slip onto one does not cost the beetle.
    if (tiles->numberAt(c, r) < 0) return;
    // Asks legalCell and not canStep, because a step back onto the previous cell gets its own,
    // milder answer below.
    const bool legal = tvr2play::legalCell(*tiles, {b->colour, b->number}, level, c, r);

    if (!activeBeetle) {
        // One toggle serves both refusals of an entry, the wrong row and the wrong tile, so their
        // two wordings alternate across them.
        const bool first = notOnBoardToggle == 0;
        // A beetle may enter on the bottom row alone: row 5 on a board of six rows.
        if (r != tiles->rows - 1) {
            runQueue({new SoundAction(kRefusedSound), eyes(), says(nullptr, first ? 13648 : 13649)}, nullptr);
            notOnBoardToggle = first ? 1 : 0;
            return;
        }
        if (!legal) {
            if (first) runQueue({new SoundAction(kRefusedSound), eyes(), says(nullptr, 13616), says(nullptr, level3 ? 13620 : 13617)}, nullptr);
            else runQueue({new SoundAction(kRefusedSound), eyes(), says(nullptr, 13618), says(nullptr, level3 ? 13621 : 13619)}, nullptr);
            notOnBoardToggle = first ? 1 : 0;
            return;
        }
        // The beetle enters.
        activeBeetle = b;
        // The active beetle and the cleared previous cell must be in place before hasLegalMove is
        // asked below, as it reads both and answers 0 without an active beetle.
        previousCol = previousRow = -1;
        auto* queue = new ActionQueue(1);
        queue->addToBack(new BugGrabAction(b, c, r));
        // Asked for c, r because the queue has not run yet and the beetle is not there. With no
        // way on, the encouragement is left out and afterBeetleMove speaks instead.
        if (hasLegalMove(c, r)) {
            queue->addToBack(eyes());
            if (area == 0 && !firstGrabSpoken) {
                queue->addToBack(says(nullptr, 13610));
                queue->addToBack(says(nullptr, level3 ? 13612 : 13611));
                firstGrabSpoken = 1;
            } else {
                queue->addToBack(says(nullptr, kGrabEncouragements[drawRandom() % 4]));
            }
        }
        runWith(queue, &TVR2Scene::afterBeetleMove);
        return;
    }

    // b is the beetle on the board.
    if (c == previousCol && r == previousRow) {
        // Tested before the neighbour and tile rules: the previous cell is a neighbour and may
        // well match, so it would otherwise pass as a legal step. Trying it costs nothing but an
        // ouch.
        runQueue({new BugOuchAction(b), eyes(), says(nullptr, backStepToggle == 0 ? 13639 : 13640)}, nullptr);
        backStepToggle = backStepToggle == 0 ? 1 : 0;
        return;
    }
    // From 4, 3 the diagonal cell 5, 4 is refused here, even if its tile matches, and the beetle
    // stays.
    if (!tvr2play::isNeighbour(b->column, b->row, c, r)) {
        runQueue({new BugOuchAction(b), eyes(), says(nullptr, 13633), says(nullptr, 13634)}, nullptr);
        return;
    }
    if (legal) {
        // Must be noted before the move action runs, while the beetle still holds the cell it is
        // leaving.
        previousCol = b->column;
        previousRow = b->row;
        runWith(new BugMoveAction(b, c, r), &TVR2Scene::afterBeetleMove);
        return;
    }
    // The beetle is lost; it can no longer be picked up while it leaves.
    b->setMovable(0);
    auto* queue = new ActionQueue(1);
    queue->addToBack(new BugOuchAction(b));
    queue->addToBack(new BugOutAction(b, 1));
    // The first two losses have fixed explanations, which differ at level 3. Later ones draw one
    // of four speeches, 13627 to 13630, and lostCount stays at 2.
    if (lostCount == 0) {
        queue->addToBack(says(toolkitCharacter, 13530));
        queue->addToBack(eyes());
        queue->addToBack(says(nullptr, 13623));
        queue->addToBack(says(nullptr, level3 ? 13631 : 13624));
        lostCount = 1;
    } else if (lostCount == 1) {
        queue->addToBack(eyes());
        queue->addToBack(says(nullptr, 13625));
        queue->addToBack(says(nullptr, level3 ? 13632 : 13626));
        lostCount = 2;
    } else {
        queue->addToBack(eyes());
        queue->addToBack(says(nullptr, 13627 + drawRandom() % 4));
    }
    // These two lines are added to the first loss speech and not repeated while the flag stays
    // set.
    if (!lostSpeechHeard) {
        queue->addToBack(says(nullptr, 13579));
        queue->addToBack(says(nullptr, 13580));
        lostSpeechHeard = 1;
    }
    runWith(queue, &TVR2Scene::offerToolAgain);
}

int32_t TVR2Scene::canStep(int32_t column, int32_t row) {
    if (!activeBeetle || !tiles) return 0;
    return tvr2play::canStep(*tiles, {activeBeetle->colour, activeBeetle->number}, level, previousCol, previousRow,
                             column, row)
               ? 1
               : 0;
}

int32_t TVR2Scene::hasLegalMove(int32_t column, int32_t row) {
    if (!activeBeetle || !tiles) return 0;
    return tvr2play::hasLegalMove(*tiles, {activeBeetle->colour, activeBeetle->number}, level, previousCol,
                                  previousRow, column, row)
               ? 1
               : 0;
}

int32_t TVR2Scene::flowerIndex(int32_t column) { return tvr2play::flowerIndex(area, column); }

// ---- after a move: flowers, giving up ---------------------------------------------

void TVR2Scene::afterBeetleMove() {
    // Decides what follows a finished step. Under an uneaten flower the beetle walks off the board
    // to eat; with a legal move left the method just returns and the player goes on; otherwise the
    // beetle is stuck and leaves.
    TVR2Beetle* b = activeBeetle;
    if (!b) return;
    const int32_t f = flowerIndex(b->column);
    // Under a flower already eaten the beetle is treated as on any other cell and needs a legal
    // move to stay.
    if (b->row == 0 && f < flowerCount && flowers[f] && !flowers[f]->eaten) {
        b->setMovable(0);
        const Comment& comment = kFlowerWalkComments[drawRandom() % 4];
        auto* walk = new ActionQueue(1);
        walk->addToBack(says(comment.radio ? radioCharacter : toolkitCharacter, comment.speech));
        walk->addToBack(new BugMoveAction(b, b->column, -1));
        // The walk goes up to row -1, above the board, and then sideways if needed. In area 2
        // column 7 leads to flower 1 at column 9, so the beetle goes to 7, -1 and on to 9, -1.
        const int32_t flowerColumn = tvr2play::flowerColumn(area, f);
        if (flowerColumn != b->column) walk->addToBack(new BugMoveAction(b, flowerColumn, -1));
        walk->addToBack(new EatFlowerAction(b, flowers[f], this));
        // Wrapped so that a click or a drop cannot break off the walk and the meal halfway.
        runWith(new NoninterruptibleAction(walk), &TVR2Scene::afterFlowerEaten);
        return;
    }
    if (hasLegalMove(b->column, b->row)) return;
    b->setMovable(0);
    auto* queue = new ActionQueue(1);
    queue->addToBack(new DelayAction(3));
    queue->addToBack(eyes());
    queue->addToBack(says(nullptr, kNoMoveSpeeches[noMoveSpeechIndex % 4]));
    queue->addToBack(new BugOutAction(b, 1));
    // The leaving beetle is still counted, as the queue has not run yet, so 1 means it is the
    // last.
    if (beetlesLeft <= 1) {
        queue->addToBack(says(nullptr, 13644));
    } else {
        queue->addToBack(says(nullptr, 13642));
        queue->addToBack(says(nullptr, 13643));
    }
    noMoveSpeechIndex = uint8_t((noMoveSpeechIndex + 1) % 4);
    runWith(queue, &TVR2Scene::offerToolAgain);
}

void TVR2Scene::flowerEaten() {
    // With no flower left there is neither a sound for the count nor a decoration to drop. Two
    // left, for example, play 13431.
    if (flowersLeft <= 0) return;
    if (flowerSound) releaseForDeletion(flowerSound);
    flowerSound = new RSound(tvr2play::flowerEatenSound(flowersLeft), -1);
    const QXLinkToObj<TVR2Scene> done(this, &TVR2Scene::flowerSoundDone);
    flowerSound->setDoneLink(&done);
    flowerSound->play();
    dropLastDecoration();
}

void TVR2Scene::flowerSoundDone() {
    // Its own end is on the stack.
    if (flowerSound) releaseForDeletion(flowerSound);
    flowerSound = nullptr;
}

void TVR2Scene::afterFlowerEaten() {
    // A flower whose eating picture outlasts the beetle's meal is counted
    // now, so the praise and the win see it; its picture plays on.
    for (TVR2Flower* f : flowers) {
        if (!f || !f->eaten || !f->doneLink) continue;
        QXLink* counted = f->doneLink;
        // Taken off the flower before it is fired, so the eating animation's own pause, if it is
        // still to come, finds no link to call.
        f->doneLink = nullptr;
        QXLink::fire(counted);
        delete counted;
    }
    bool won = false;
    const std::vector<int32_t> speech = tvr2play::afterFlowerSpeech(area, flowersLeft, won);
    auto* queue = new ActionQueue(1);
    queue->addToBack(eyes());
    for (int32_t id : speech) queue->addToBack(says(nullptr, id));
    if (!won) {
        runWith(queue, &TVR2Scene::offerToolAgain);
        return;
    }
    tiles->setTouchy(0);
    if (gameWindow) {
        // Repeats the hover at the last mouse point, so the cursor follows the change to the board
        // even if the mouse is not moved.
        QXPoint at = QXTrinketWindow::lastMousePoint;
        gameWindow->mouseHover(at);
    }
    queue->addToBack(new LowerStairsAction(stairs));
    // The remaining beetles leave together, as one step of the queue. The first one found carries
    // the sound and the others get 0, so it is not played several times over.
    auto* leaving = new CompositeAction(1);
    int32_t withSound = 1;
    for (TVR2Beetle* b : beetles) {
        if (!b) continue;
        b->setMovable(0);
        leaving->add(new BugOutAction(b, withSound));
        withSound = 0;
    }
    queue->addToBack(leaving);
    // A real game ends with the solved animation and its speech. Practice skips both, marks the
    // puzzle solved at once and goes on to topStripHit after a closing line.
    if (!practising) {
        queue->addToBack(new AnimAction(kSolvedAnim, kUseRegPoint, kUseRegPoint, 10, kSolvedSound));
        runWith(queue, &TVR2Scene::playSolvedSpeech);
        return;
    }
    phase = kSolvedNow;
    queue->addToBack(says(nullptr, 13726));
    runWith(queue, &TVR2Scene::topStripHit);
}

void TVR2Scene::beetleGone(TVR2Beetle* b) {
    // Cleared even if the beetle holds no place, since the caller deletes it right after and the
    // pointer would dangle.
    if (b == activeBeetle) activeBeetle = nullptr;
    const int32_t place = placeOf(b);
    if (place < 0) return;
    // The place is emptied but the beetle is not deleted here; that is left to the caller.
    beetles[place] = nullptr;
    --beetlesLeft;
    // Undoes the show() made by acceptTool once the last beetle has left; in practice the cover
    // stays.
    if (beetlesLeft == 0 && !practising && waitingRowCover) waitingRowCover->hide();
}
