/*
 * Checks the tables that decide who says what in the beetle scene, without building a scene or
 * playing a sound. A click's answer is worked out from a View of the game and a small counter, and
 * comes back as a list of steps plus the counter's next value. Feeding that value into the next
 * call is what makes the answers take turns, so the tables check it along with the words.
 * Introductions, rules, the tool offer and the solved speeches depend on the facts alone and carry
 * no counter. Step lists are flattened to text, so one string comparison covers speakers, speeches
 * and their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actions/actionqueue.h"
#include "games/beetles/beetle_scene_fixture.h"
#include "games/beetles/tvr2plindo.h"
#include "games/beetles/tvr2speech.h"
#include "objects/rchotspot.h"
#include "objects/rtext.h"

namespace {

using namespace tvr2speech;

// Steps as text: "P13599" a speech of the Plindo (T toolkit, R radio, A and
// B the help speakers), "eyes" the Plindo's eyes opening, "kit+" "kit-"
// the toolkit opening and closing.
std::string text(const Steps& steps) {
    std::string out;
    for (const Step& s : steps) {
        // The space goes before each step but the first, so the text has no stray blank at either
        // end and matches the tables exactly.
        if (!out.empty()) out += ' ';
        switch (s.kind) {
            case Step::kEyes: out += "eyes"; break;
            case Step::kOpenToolkit: out += "kit+"; break;
            case Step::kCloseToolkit: out += "kit-"; break;
            default:
                // The speaker's numeric value picks the letter, so this string must follow the
                // order of the speaker enum: value 1 with speech 13512 gives "T13512". A new
                // speaker needs a letter here, or the index runs past the string.
                out += "PTRAB"[int(s.speaker)];
                out += std::to_string(s.speech);
        }
    }
    return out;
}

// The defaults stand for a plain board: level 1, first area, art set 0, no practice, no beetle
// placed, one flower. A row need only spell out the values up to the last one it cares about, as
// the arguments go by position.
View view(int32_t phase, int32_t level = 1, int32_t area = 0, int32_t artSet = 0, bool practising = false,
          bool onBoard = false, int32_t flowersLeft = 1) {
    View v;
    v.phase = phase;
    v.level = level;
    v.area = area;
    v.artSet = artSet;
    v.practising = practising;
    v.beetleOnBoard = onBoard;
    v.flowersLeft = flowersLeft;
    return v;
}

// One row of a table: the state and counter going in, the steps and counter expected back. An
// answer that does not take turns must return the counter it was given.
struct AnswerCase {
    const char* name;
    View v;
    uint8_t counter;
    const char* steps;
    uint8_t after;
};

// Takes the answer function as a pointer, so the four counter-driven tables share one loop. A
// failing row is named and the rest still run.
void check(const AnswerCase* begin, const AnswerCase* end, Answer (*answer)(const View&, uint8_t)) {
    for (const AnswerCase* c = begin; c != end; ++c) {
        const Answer a = answer(c->v, c->counter);
        EXPECT_EQ(text(a.steps), c->steps) << c->name;
        // Both counters are uint8_t, which would print as characters in a failure message; the
        // casts make them print as numbers.
        EXPECT_EQ(int(a.counter), int(c->after)) << c->name;
    }
}

// The toggle matters only in phases 2 and 3: zero gives the first answer and becomes 1, any other
// value gives the second and becomes 0, so 7 acts like 1. The playing reminder is built from two
// choices, first the art set and then the level: art set 4 at level 3 gives 13520 and 13523, while
// art set 5 at level 4 gives 13518 and 13522.
TEST(BeetleSpeech, ToolkitCharacterAnswersByPhaseToggleLevelAndArtSet) {
    const AnswerCase cases[] = {
        {"tool offered", view(1), 0, "T13512", 0},
        {"tool offered keeps the toggle", view(1), 1, "T13512", 1},
        {"tool missing", view(2), 0, "T13514", 1},
        {"tool missing, toggle set", view(2), 1, "T13716", 0},
        {"any value counts as set", view(2), 7, "T13716", 0},
        {"playing", view(3, 1), 0, "T13515 T13511", 1},
        {"playing at level 3", view(3, 3), 0, "T13515 T13513", 1},
        {"reminder of art set 0", view(3, 1, 0, 0), 1, "T13517 T13522", 0},
        {"reminder of art set 4 at level 3", view(3, 3, 3, 4), 1, "T13520 T13523", 0},
        {"reminder of art set 5", view(3, 4, 4, 5), 1, "T13518 T13522", 0},
        {"solved now", view(4), 1, "T13525", 1},
        {"solved before", view(7), 0, "T13528", 0},
        {"introduction", view(0), 0, "", 0},
        {"never-set phase 5", view(5), 1, "", 1},
        {"never-set phase 6", view(6), 0, "", 0},
    };
    check(std::begin(cases), std::end(cases), toolkitAnswer);
}

// While playing, the level decides the answer with the toggle clear and the area decides it with
// the toggle set. The row with level 3 in area 2 shows this: it gets 13557 for its area, not 13555
// for its level.
TEST(BeetleSpeech, RadioCharacterAnswersByPhaseToggleLevelAndArea) {
    const AnswerCase cases[] = {
        {"tool offered", view(1), 0, "R13552", 0},
        {"tool missing", view(2), 0, "R13548 R13549", 1},
        {"tool missing, toggle set", view(2), 1, "R13553", 0},
        {"playing", view(3, 2), 0, "R13554", 1},
        {"playing at level 3", view(3, 3), 0, "R13555", 1},
        {"playing, toggle set, area 0", view(3, 1, 0), 1, "R13556", 0},
        {"playing, toggle set, area 2", view(3, 3, 2), 1, "R13557", 0},
        {"solved now", view(4), 0, "R13561", 0},
        {"solved before", view(7), 1, "R13562", 1},
        {"introduction", view(0), 1, "", 1},
    };
    check(std::begin(cases), std::end(cases), radioAnswer);
}

// The step is shared by all phases, so a value counted in one must make sense in the next: a 2
// left over from playing counts simply as set once the area is solved. While playing it runs 0, 1,
// 2 and back, and anything above 2, such as 9, is taken as 2; in practice it only flips between 0
// and 1. The last line at step 0 before play is also the closing line of the introductions: 13569
// for area 0, otherwise 13584 plus the area, so area 3 gives 13587.
TEST(BeetleSpeech, PlindoAnswersByPhaseStepAreaLevelAndPractice) {
    const AnswerCase cases[] = {
        {"tool offered, area 0", view(1, 1, 0), 0, "eyes P13599 P13569", 1},
        {"tool missing, area 3", view(2, 1, 3), 0, "eyes P13599 P13587", 1},
        {"practice skips 13599", view(1, 1, 2, 3, true), 0, "eyes P13586", 1},
        {"tool offered, step set", view(1), 1, "eyes P13600", 0},
        {"a counted step 2 counts as set", view(2), 2, "eyes P13600", 0},
        {"playing, step 0", view(3), 0, "eyes P13722", 1},
        {"playing, step 1", view(3, 1), 1, "eyes P13602 P13720", 2},
        {"playing, step 1 at level 3", view(3, 3), 1, "eyes P13602 P13601", 2},
        {"playing, step 2, area 0", view(3, 1, 0), 2, "eyes P13603 P13604 P13605", 0},
        {"playing, step 2, area 4", view(3, 1, 4), 2, "eyes P13603 P13717 P13718 P13605", 0},
        {"playing, step 9, area 1", view(3, 2, 1), 9, "eyes P13603 P13717 P13718 P13605", 0},
        {"practice: step 0", view(3, 1, 0, 0, true), 0, "eyes P13722", 1},
        {"practice: step 1 back to 0", view(3, 1, 0, 0, true), 1, "eyes P13602 P13720", 0},
        {"practice: any step but 0", view(3, 3, 0, 0, true), 2, "eyes P13602 P13601", 0},
        {"solved now, step 0", view(4), 0, "eyes P13606", 1},
        {"solved now after phase 3 left 2", view(4), 2, "eyes P13607", 0},
        {"solved before", view(7), 1, "eyes P13609", 1},
        {"introduction: nothing, no eyes", view(0), 0, "", 0},
    };
    check(std::begin(cases), std::end(cases), plindoAnswer);
}

// One step serves cycles of different lengths: five answers with a beetle on the board, three
// without one at levels 1 and 3, two at levels 2 and 4. A step beyond the current cycle gives its
// last answer and goes back to 0. So if the board had counted up to 4 and is then empty at level
// 1, the help says 13687 and starts over.
TEST(BeetleSpeech, HelpByPhaseBeetleLevelAndStep) {
    const AnswerCase cases[] = {
        {"tool offered", view(1), 0, "B13727 B13728", 1},
        {"tool offered, step set", view(1), 1, "A13667", 0},
        {"tool missing", view(2), 0, "A13668", 1},
        {"tool missing, step set", view(2), 3, "B13727 B13685 B13686", 0},
        // A beetle on the board: five answers in turn.
        {"on board 0", view(3, 1, 0, 0, false, true), 0, "B13693 B13694", 1},
        {"on board 0 at level 3", view(3, 3, 0, 0, false, true), 0, "B13693 B13695", 1},
        {"on board 1, level 1", view(3, 1, 0, 0, false, true), 1, "A13679 A13680", 2},
        {"on board 1, level 2", view(3, 2, 0, 0, false, true), 1, "A13681 A13682", 2},
        {"on board 1, level 4", view(3, 4, 0, 0, false, true), 1, "A13681 A13682", 2},
        {"on board 1, level 3", view(3, 3, 0, 0, false, true), 1, "A13679 A13683", 2},
        {"on board 2", view(3, 1, 0, 0, false, true), 2, "B13696", 3},
        {"on board 3", view(3, 1, 0, 0, false, true), 3, "B13724", 4},
        {"on board 4", view(3, 1, 0, 0, false, true), 4, "A13675 A13676", 0},
        // None on the board.
        {"level 1, 0", view(3, 1), 0, "A13670 A13671 A13672", 1},
        {"level 1, 1", view(3, 1), 1, "B13689", 2},
        {"level 1, 2", view(3, 1), 2, "B13687", 0},
        {"level 1, after the board's count of 4", view(3, 1), 4, "B13687", 0},
        {"level 2, 0", view(3, 2), 0, "A13670 A13671 A13672", 1},
        {"level 2, 1", view(3, 2), 1, "B13687", 0},
        {"level 4, a count of 3 counts as set", view(3, 4), 3, "B13687", 0},
        {"level 3, 0", view(3, 3), 0, "A13670 A13677 A13672", 1},
        {"level 3, 1", view(3, 3), 1, "B13688", 2},
        {"level 3, 2", view(3, 3), 2, "B13692", 0},
        {"solved now keeps the step", view(4), 3, "A13725", 3},
        {"solved before keeps the step", view(7), 1, "A13669", 1},
        {"introduction: no help", view(0), 2, "", 2},
        {"phase 5: no help", view(5), 0, "", 0},
        {"phase 6: no help", view(6), 1, "", 1},
    };
    check(std::begin(cases), std::end(cases), helpAnswer);
}

// Each explanation is put together from separate choices. The line after the eyes depends on
// whether there is one flower or more: 13570 or 13721, and at level 3 13574 or 13575. The next
// depends on the art set, not the area, as the last row shows with area 3 and art set 2. Level 3
// has its own lines there, 13572 instead of 13571 for art set 0, and adds 13577 at the end.
TEST(BeetleSpeech, RuleExplanationByLevelFlowersAndArtSet) {
    const struct {
        View v;
        const char* steps;
    } cases[] = {
        {view(3, 1, 0, 0, false, false, 1), "R13551 eyes P13570 P13571 P13573 P13576"},
        {view(3, 2, 1, 1, false, false, 2), "R13551 eyes P13721 P13589 P13573 P13576"},
        {view(3, 4, 3, 4, false, false, 3), "R13551 eyes P13721 P13593 P13573 P13576"},
        {view(3, 3, 0, 0, false, false, 1), "R13551 eyes P13574 P13572 P13573 P13576 P13577"},
        {view(3, 3, 4, 5, false, false, 2), "R13551 eyes P13575 P13595 P13573 P13576 P13577"},
        {view(3, 3, 2, 3, false, false, 2), "R13551 eyes P13575 P13596 P13573 P13576 P13577"},
        {view(3, 1, 3, 2, false, false, 3), "R13551 eyes P13721 P13592 P13573 P13576"},
    };
    // Level and art set are printed because these rows have no name to tell them apart.
    for (const auto& c : cases) EXPECT_EQ(text(ruleSteps(c.v)), c.steps) << c.v.level << " " << c.v.artSet;
}

TEST(BeetleSpeech, SolvedSpeechAndTopStripWordsByArea) {
    // Area 3 is the only one where T speaks before R, so the order cannot be worked out from the
    // numbers and has to be kept per area.
    const char* const solved[5] = {"eyes P13661 R13704 T13699", "eyes P13661 R13705 T13700", "eyes P13661 R13706 T13701",
                                   "eyes P13661 T13702 R13707", "eyes P13661 R13708 T13703"};
    for (int area = 0; area < 5; ++area) EXPECT_EQ(text(solvedSteps(area)), solved[area]) << area;
    // Only the first area has its own words at the top strip; the other four share 13510.
    EXPECT_EQ(text(topStripWords(0)), "T13509");
    for (int area = 1; area < 5; ++area) EXPECT_EQ(text(topStripWords(area)), "T13510") << area;
}

// The facts are weighed in a fixed order. Practice wins over everything, then a solved area, even
// one never introduced, then a missing introduction flag, and only then whether one was heard in
// this run. For a solved area the prior scene decides: area 2 has scene 13402 here, so coming from
// 13403 gives 4, while 13401, 13402 itself and 0 give 5. The row for area 0 shows that 13404
// counts as above without being the next scene up.
TEST(BeetleSpeech, WhichIntroduction) {
    // practising, armsDown, introduced, heardThisRun, priorScene, area
    const struct {
        const char* name;
        // Filled by position in the order given above. The area counts from 0 here, while the
        // scene tests' build counts from 1.
        IntroFacts f;
        int32_t introduction;
    } cases[] = {
        {"practice, always 1", {true, true, true, true, 13403, 1}, 1},
        {"first entry ever", {false, false, false, false, 0, 2}, 1},
        {"first entry, heard in this run", {false, false, false, true, 0, 2}, 1},
        {"first of this run", {false, false, true, false, 0, 2}, 3},
        {"heard in this run", {false, false, true, true, 0, 2}, 2},
        {"solved, from the shape stones", {false, true, true, true, 13000, 4}, 4},
        {"solved, from the area above", {false, true, true, true, 13403, 2}, 4},
        {"solved, from the area below", {false, true, true, true, 13401, 2}, 5},
        {"solved, from itself", {false, true, true, true, 13402, 2}, 5},
        {"solved, from the map", {false, true, true, false, 0, 2}, 5},
        {"solved, never introduced", {false, true, false, false, 13404, 0}, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseIntroduction(c.f), c.introduction) << c.name;
}

// Introduction 1 outside practice is the only one here that begins with T and R; in practice just
// the area's closing line is left. Introduction 2 tells a fresh board from a played one by its own
// flag, since beetlesLeft is 0 in both: fresh gives 13709, played out gives 13710. With beetles
// left, level 3 has its own pair of lines. Introduction 3 stops after 13567 when beetles are left.
TEST(BeetleSpeech, IntroductionsOneToThree) {
    // area, level, beetlesLeft, practising, freshBoard
    const struct {
        const char* name;
        int32_t introduction;
        IntroView v;
        const char* steps;
    } cases[] = {
        {"1, area 0", 1, {0, 1, 0, false, true}, "T13500 R13544 eyes P13566 P13567 P13568 P13569"},
        {"1, area 3", 1, {3, 2, 0, false, true}, "T13500 R13544 eyes P13584 P13567 P13568 P13587"},
        {"1 in practice", 1, {1, 1, 0, true, true}, "eyes P13585"},
        {"2, fresh board", 2, {1, 1, 0, false, true}, "eyes P13709 P13585"},
        {"2, no beetles left", 2, {2, 1, 0, false, false}, "eyes P13710 P13713"},
        {"2, beetles left", 2, {2, 2, 3, false, false}, "eyes P13665 P13666"},
        {"2, beetles left at level 3", 2, {4, 3, 1, false, false}, "eyes P13663 P13664"},
        {"3, no beetles, area 0", 3, {0, 1, 0, false, true}, "eyes P13566 P13567 P13568 P13569"},
        {"3, no beetles, area 4", 3, {4, 1, 0, false, true}, "eyes P13584 P13567 P13709 P13588"},
        {"3, beetles left", 3, {1, 1, 2, false, false}, "eyes P13583 P13567"},
        {"5 says nothing", 5, {1, 1, 2, false, false}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text(introductionSteps(c.introduction, c.v)), c.steps) << c.name;
}

// The arguments are the area, whether this is a repeated offer, and whether the tool is held. A
// first offer opens with a line for its area, such as 13501 or 13506, followed by 13502; a
// repeated one uses 13526 and 13527 whatever the area.
TEST(BeetleSpeech, ToolOfferHeldOrMissingFirstOrAgain) {
    // With the tool held there is no closing step, because the toolkit has to stay open for the
    // tool to be dragged out.
    EXPECT_EQ(text(toolOfferSteps(0, false, true)), "T13501 T13502 kit+ R13545 R13546");
    EXPECT_EQ(text(toolOfferSteps(2, false, false)), "T13506 T13502 kit+ R13547 R13548 R13549 kit-");
    EXPECT_EQ(text(toolOfferSteps(4, true, true)), "T13526 T13527 kit+ R13545 R13546");
    // Only a repeated offer with the tool still missing brings in the Plindo, whose eyes open
    // before 13608.
    EXPECT_EQ(text(toolOfferSteps(1, true, false)), "T13526 T13527 kit+ R13547 R13548 R13549 kit- eyes P13608");
}

}  // namespace
