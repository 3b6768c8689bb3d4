/*
 * Checks which speeches and moves the equation game's characters produce for an entry, a click on
 * a character or a request for help. Each test builds the inputs, calls the speech function, turns
 * the returned steps into text and compares it with one expected string, so order, extra steps and
 * missing steps all count. Replies that vary between calls keep their position in a byte owned by
 * the caller and passed by reference. The helpers clicks and helps hold that byte over several
 * calls. Random choices come in as a number or a function, which keeps each result repeatable.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "games/equations/tvr1speech.h"

namespace {

using namespace tvr1speech;

// Steps as text: "G9302" a speech of the stone guy (T toolkit, R radio,
// Z Gizmark, A and B the help speakers), "eyes+" "eyes-" "mouth+" "mouth-"
// the stone guy's moves, "kit+" "kit-" the toolkit.
std::string text(const Steps& steps) {
    // Moves that are not speeches become fixed words, and an empty step list gives an empty
    // string, which is what the cases expecting silence compare with.
    std::string out;
    for (const Step& s : steps) {
        if (!out.empty()) out += ' ';
        switch (s.move) {
        case Move::kSpeak:
            // The speaker's enum value is the index into this string, so the letters must stay in
            // the order of the enum. Reordering Speaker without this string would label speeches
            // with the wrong character.
            out += "GTRZAB"[int(s.speaker)];
            out += std::to_string(s.speech);
            break;
        case Move::kOpenEyes: out += "eyes+"; break;
        case Move::kCloseEyes: out += "eyes-"; break;
        case Move::kOpenMouth: out += "mouth+"; break;
        case Move::kCloseMouth: out += "mouth-"; break;
        case Move::kOpenToolkit: out += "kit+"; break;
        case Move::kCloseToolkit: out += "kit-"; break;
        }
    }
    return out;
}

// The cases fill the inputs by position. Several neighbouring fields are bools, so swapping two of
// them still compiles and merely tests another situation.
struct EntryCase {
    const char* name;
    EntryInputs in;
    const char* steps;
};

// Traced by inputs: levels 1 and 2 give 9303, level 3 gives 9304 and level 4 gives 9306. Speech
// 9301 comes when the intro is unheard or the player is practising. With berries the first entry
// ends in 9415 and the toolkit stays shut. Without them it opens, and it closes again only in the
// case that has no stage tool.
TEST(EquationSpeech, EntryFormsByVisitPracticeBerriesAndTool) {
    // in: visitedThisRun, practising, introHeard, level, stageIndex, berries, stageTool
    const EntryCase cases[] = {
        {"first entry of a new player, no tool", {false, false, false, 1, 2, false, false},
         "R9301 eyes+ mouth- G9302 G9303 G9307 G9308 G9309 G9310 G9317 G9312 mouth+ "
         "T9324 T9375 kit+ R9329 R9377 R9378 kit-"},
        {"first entry, intro heard, berries", {false, false, true, 4, 0, true, true},
         "eyes+ mouth- G9302 G9306 G9307 G9308 G9309 G9310 G9318 G9312 mouth+ T9415"},
        {"practice: 9301, no 9302 9309 9310", {true, true, true, 3, 4, false, true},
         "R9301 eyes+ mouth- G9304 G9307 G9308 G9315 G9312 mouth+ T9326 T9375 kit+ R9328 R9376"},
        {"second entry with berries", {true, false, true, 2, 1, true, true}, "R9339"},
        {"second entry, empty branch, tool", {true, false, true, 2, 1, false, true},
         "eyes+ mouth- G9311 G9312 mouth+ T9313 T9375 kit+ R9328 R9376"},
        {"level 2 reads the first row", {false, false, true, 2, 3, true, false},
         "eyes+ mouth- G9302 G9303 G9307 G9308 G9309 G9310 G9316 G9312 mouth+ T9415"},
        {"a corrupt level counts as the nearest", {false, false, true, 9, 3, true, false},
         "eyes+ mouth- G9302 G9306 G9307 G9308 G9309 G9310 G9316 G9312 mouth+ T9415"},
    };
    // The case name is printed on failure because the long step strings alone don't show which
    // situation was meant.
    for (const EntryCase& c : cases) EXPECT_EQ(text(entrySteps(c.in)), c.steps) << c.name;
}

// Five remarks are picked by the draw's remainder: 32767 leaves 2 when divided by 5, so it gives
// the same remark as draw 2. A negative draw must also land on one of the five. The C++ remainder
// of -1 is -1, yet the expected remark is that of index 4, so the result has to be wrapped
// upwards.
TEST(EquationSpeech, ForwardRemarksByDraw) {
    const struct {
        int32_t draw;
        Speaker speaker;
        int16_t speech;
    } cases[] = {{0, Speaker::kRadio, 9356},   {1, Speaker::kToolkit, 9357}, {2, Speaker::kRadio, 9358},
                 {3, Speaker::kGizmark, 9359}, {4, Speaker::kToolkit, 9360}, {32767, Speaker::kRadio, 9358},
                 {-1, Speaker::kToolkit, 9360}};
    for (const auto& c : cases) {
        const Remark r = forwardRemark(c.draw);
        EXPECT_EQ(r.speaker, c.speaker) << c.draw;
        EXPECT_EQ(r.speech, c.speech) << c.draw;
    }
}

// The defaults describe level 1 on the first stage with nothing thrown yet, so a case spells out
// only what it departs from.
SceneView view(int32_t state, bool berries, bool tool, int32_t level = 1, int32_t stageIndex = 0, bool thrown = false) {
    SceneView v;
    v.state = state;
    v.berries = berries;
    v.stageTool = tool;
    v.level = level;
    v.stageIndex = stageIndex;
    v.hasThrown = thrown;
    return v;
}

// Successive replies of one click handler with its toggle, joined by " | ".
template <typename Reply>
std::string clicks(int n, Reply reply) {
    // The toggle starts at 0 and is never reset inside the loop. Each reply therefore sees what
    // the previous one left, which is how an alternation becomes visible.
    uint8_t toggle = 0;
    std::string out;
    // The separator is added even when a reply is empty, so three silent clicks give " |  | " and
    // not an empty string.
    for (int i = 0; i < n; ++i) out += (i ? " | " : "") + text(reply(toggle));
    return out;
}

// Only state 1 with berries alternates here. Three clicks are used because the third has to repeat
// the first, which two clicks could not show. Levels 1 and 2 share the second speech, 9342.
TEST(EquationSpeech, ToolkitCharacterReplies) {
    const struct {
        SceneView v;
        const char* replies;
    } cases[] = {
        {view(1, false, false), "T9409 | T9409 | T9409"},
        {view(1, false, true), "T9327 T9379 | T9327 T9379 | T9327 T9379"},
        {view(1, true, false, 1), "T9341 T9342 | T9404 | T9341 T9342"},
        {view(1, true, false, 2), "T9341 T9342 | T9404 | T9341 T9342"},
        {view(1, true, false, 3), "T9341 T9343 | T9404 | T9341 T9343"},
        {view(1, true, false, 4), "T9341 T9345 | T9404 | T9341 T9345"},
        {view(2, true, true), "T9355 | T9355 | T9355"},
        {view(3, false, false), "T9406 | T9406 | T9406"},
        {view(0, true, true), " |  | "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clicks(3, [&](uint8_t& t) { return toolkitReply(c.v, t); }), c.replies)
            << c.v.state << c.v.berries << c.v.stageTool << c.v.level;
}

// In state 1 the berries decide first and bring two alternating speeches. Without berries the
// stage tool chooses between 9314 and 9408, and the toggle makes no difference.
TEST(EquationSpeech, RadioCharacterReplies) {
    const struct {
        SceneView v;
        const char* replies;
    } cases[] = {
        {view(1, true, false), "R9346 | R9367 | R9346"},
        {view(1, false, true), "R9314 | R9314 | R9314"},
        {view(1, false, false), "R9408 | R9408 | R9408"},
        {view(2, false, false), "R9321 | R9321 | R9321"},
        {view(3, true, true), "R9407 | R9407 | R9407"},
        {view(0, true, true), " |  | "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clicks(3, [&](uint8_t& t) { return radioReply(c.v, t); }), c.replies) << c.v.state << c.v.berries;
}

// Stands in for the random source passed to stoneGuyReply. A plain function cannot capture
// anything, so the value to return and the call count live in globals that each test sets before
// use.
int32_t gDraw = 0;
int32_t gDraws = 0;
int32_t drawn() {
    ++gDraws;
    return gDraw;
}

// The draw picks one of three pairs by its remainder: 32765 = 3 x 10921 + 2, so it selects the
// third pair, here 9445 and 9446 for stage index 4. Speeches are framed by eyes and mouth moves,
// except in state 0, where nothing at all is returned.
TEST(EquationSpeech, StoneGuyRepliesInsideHisFrame) {
    const struct {
        SceneView v;
        int32_t draw;
        const char* replies;
    } cases[] = {
        // No berries: a stage pair by the draw, then 9320.
        {view(1, false, true, 1, 0), 0, "eyes+ mouth- G9318 G9312 mouth+ | eyes+ mouth- G9320 mouth+"},
        {view(1, false, false, 1, 2), 1, "eyes+ mouth- G9437 G9440 mouth+ | eyes+ mouth- G9320 mouth+"},
        {view(1, false, true, 1, 4), 32765, "eyes+ mouth- G9445 G9446 mouth+ | eyes+ mouth- G9320 mouth+"},
        // Berries: the level's hint pair, then the level speech.
        {view(1, true, true, 2), 0, "eyes+ mouth- G9447 G9450 G9451 mouth+ | eyes+ mouth- G9303 mouth+"},
        {view(1, true, true, 3), 0, "eyes+ mouth- G9448 G9450 G9451 mouth+ | eyes+ mouth- G9304 mouth+"},
        {view(1, true, true, 4), 0, "eyes+ mouth- G9449 G9450 G9451 mouth+ | eyes+ mouth- G9306 mouth+"},
        // Solved: the eyes close at the end; state 3 keeps its toggle.
        {view(2, true, true), 0, "eyes+ mouth- G9354 mouth+ eyes- | eyes+ mouth- G9322 mouth+ eyes-"},
        {view(3, true, true), 0, "eyes+ mouth- G9405 mouth+ eyes- | eyes+ mouth- G9405 mouth+ eyes-"},
        {view(0, false, true), 0, " | "},
    };
    for (const auto& c : cases) {
        gDraw = c.draw;
        // The counter is shared by all cases, so it has to start from 0 for the check after the
        // clicks to mean this case alone.
        gDraws = 0;
        EXPECT_EQ(clicks(2, [&](uint8_t& t) { return stoneGuyReply(c.v, t, drawn); }), c.replies)
            << c.v.state << c.v.berries << c.v.level << " stage " << c.v.stageIndex;
        // The draw is taken only for the stage pair.
        EXPECT_EQ(gDraws, c.v.state == 1 && !c.v.berries ? 1 : 0);
    }
}

TEST(EquationSpeech, StoneGuyStagePairsAreTheThreeOfTheStage) {
    uint8_t toggle = 0;
    std::set<std::string> pairs;
    // Draws 0 to 8 reach each remainder of 3 three times, and the set folds the repeats together.
    // A fourth pair or a missing one would make the sets differ.
    for (gDraw = 0; gDraw < 9; ++gDraw) {
        // Without this reset the second round would be a second click and return 9320 instead of a
        // stage pair.
        toggle = 0;
        pairs.insert(text(stoneGuyReply(view(1, false, true, 1, 1), toggle, drawn)));
    }
    EXPECT_EQ(pairs, (std::set<std::string>{"eyes+ mouth- G9311 G9312 mouth+", "eyes+ mouth- G9436 G9440 mouth+",
                                            "eyes+ mouth- G9442 G9446 mouth+"}));
}

// Successive help speeches with the help rotation.
std::string helps(int n, const SceneView& v, uint8_t start = 0) {
    // The rotation is a local copy, so a caller passing a start value doesn't get the advanced one
    // back.
    uint8_t step = start;
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " | " : "") + text(helpSpeech(v, step));
    return out;
}

// The rotations have three steps, so the cases with four calls show the fourth starting over. The
// opening explanation needs a stage tool, no berries, stage index 0 and nothing thrown; a throw or
// another stage leaves just 9418. The hints with berries come with or without a tool.
TEST(EquationSpeech, RadioHelpByStateBerriesAndRotation) {
    const struct {
        const char* name;
        SceneView v;
        int n;
        const char* speeches;
    } cases[] = {
        {"entering: no help", view(0, true, true), 2, " | "},
        {"solved: A and B alternate", view(2, true, true), 3, "A9416 | B9417 | A9416"},
        {"arrived solved", view(3, false, false), 2, "B9425 | B9425"},
        {"no berries, no tool", view(1, false, false), 2, "A9424 | A9424"},
        {"opening explanation, level 1, starts again",
         view(1, false, true, 1, 0, false),
         4,
         "A9427 A9428 A9429 | B9380 B9381 B9382 B9331 | A9332 A9383 A9384 A9333 | A9427 A9428 A9429"},
        {"opening explanation, level 3", view(1, false, true, 3, 0, false), 3,
         "A9430 A9431 A9429 | B9385 B9386 B9387 B9335 | A9336 A9388 A9389 A9337"},
        {"opening explanation, level 4", view(1, false, true, 4, 0, false), 1, "A9430 A9432 A9429"},
        {"no berries after a throw", view(1, false, true, 1, 0, true), 2, "A9418 | A9418"},
        {"no berries on stage 2", view(1, false, true, 1, 1, false), 1, "A9418"},
        {"general hints, level 2", view(1, true, false, 2), 4,
         "B9361 B9390 B9391 B9392 | A9362 A9393 A9394 | B9363 B9395 B9396 B9364 | B9361 B9390 B9391 B9392"},
        {"general hints, level 4", view(1, true, true, 4), 3,
         "B9397 B9398 B9399 | A9366 A9400 A9401 | B9363 B9395 B9396 B9364"},
    };
    for (const auto& c : cases) EXPECT_EQ(helps(c.n, c.v), c.speeches) << c.name;
}

TEST(EquationSpeech, HelpRotationAfterTheSolvedAlternation) {
    // The solved state leaves 1 after its first help; hints then go on from there.
    uint8_t step = 0;
    // The returned steps are ignored on purpose, as only the rotation value left behind matters
    // for the next call.
    helpSpeech(view(2, true, true), step);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(text(helpSpeech(view(1, true, true, 1), step)), "A9362 A9393 A9394");
    EXPECT_EQ(step, 2);
    // A rotation value out of range counts as the first step.
    step = 7;
    // Value 7 acts like 0: the first hint is spoken and 1 is left, not 8.
    EXPECT_EQ(text(helpSpeech(view(1, true, true, 1), step)), "B9361 B9390 B9391 B9392");
    EXPECT_EQ(step, 1);
}

}  // namespace
