// Procedure calls in run-on mode against stepping, and the quick copy of a
// number argument against setTextOf.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/heap_fixture.h"
#include "engine/support/script_driver.h"

namespace {

// What a script says, stepped one cell per turn or run on.
std::string sayOf(const std::string& script, bool runOn, int limit = 200000) {
    scripttest::ScriptDriver d;
    YThread* t = d.run(script, runOn);
    if (!t || !t->loaded) return "(not loaded)";
    d.runToEnd(limit);
    std::string said = d.sayText();
    said += "|sp=" + std::to_string(t->sp) + " loops=" + std::to_string(t->loopTop) +
            " event=" + std::to_string(t->inEvent) + "/" + std::to_string(t->eventCallDepth);
    return said;
}

using CallsValueTest = scripttest::HeapFixture;

// Everything a later statement can read of a variable.
// (An undefined name reads as its word: `world` is the part of the word
// that differs between two like variables.)
std::string stateOf(YVariable* v, const std::string& world = std::string()) {
    int32_t n = 0;
    const char* t = v->text(&n);
    std::string shown(t, static_cast<size_t>(n));
    size_t at = world.empty() ? std::string::npos : shown.find(world);
    if (at != std::string::npos) {
        shown.erase(at, world.size());
        shown.insert(at, 1, 'W');
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "[%s] n=%d type=%d def=%d int=%d size=%d len=%d", shown.c_str(),
                  static_cast<int>(n), static_cast<int>(v->valueType()), v->isDefined() ? 1 : 0,
                  static_cast<int>(v->integer()), static_cast<int>(v->size()), static_cast<int>(v->length()));
    double d = v->number();
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return std::string(buf) + " bits=" + std::to_string(bits);
}

// Gives a name one of the states a script can leave it in (the same for the
// same choice and seed).
void shape(YVariable* v, YVariable* aliasTarget, uint64_t choice, uint64_t seed) {
    static const char* const texts[] = {
        "2",     "007",  "+3",    "-4",    "2.5",    "1e3",   "12345678901", "2147483648", "-999999999",
        "-1000000000", "0.1", "'two'", "\"q\"", "text", "", "123456789012345678901234567890", "+12",
        "0.30000000000000004", "1.50", "`x"};
    constexpr uint64_t kTexts = sizeof texts / sizeof texts[0];
    switch (choice % 8) {
        case 0:
            v->setText(texts[seed % kTexts], -1);
            break;
        case 1:
            v->setInteger(static_cast<int32_t>(static_cast<int64_t>(seed % 4000000001ULL) - 2000000000));
            break;
        case 2:
            v->setNumber(static_cast<double>(static_cast<int64_t>(seed % 2000001) - 1000000) / 64.0);
            break;
        case 3:
            v->setText(nullptr, -2);
            break;
        case 4:
            // A text read once, so that its quoteless copy is kept.
            v->setText(texts[seed % kTexts], -1);
            v->text();
            break;
        case 5:
            v->setText(texts[seed % kTexts], -1);
            v->setMode(kYReference);  // a constant
            break;
        case 6:
            v->setMode(kYAlias);
            v->setLink(aliasTarget->tableIndex());
            break;
        default:
            v->setText(texts[seed % kTexts], -1);
            v->size();  // a number's text made
            break;
    }
}

// Parameters take number arguments the quick way exactly as setTextOf
// gives them: same text, number, size and definedness, also through the
// variables they forward to.
TEST_F(CallsValueTest, QuickNumberCopyMatchesSetTextOf) {
    std::mt19937_64 rng(11);
    static const char* const words[] = {"2", "007", "+3", "-4", "2.5", "1e3", "12345678901", "2147483648", "'two'",
                                        "0", "-0", "1.50", "123456789012345678901234567", ".5", "4294967296"};
    int quick = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string tag = std::to_string(round);
        YVariable* world[2][4];
        for (int w = 0; w < 2; ++w) {
            const char* role[] = {"src", "dst", "st", "dt"};
            for (int r = 0; r < 4; ++r) world[w][r] = var((role[r] + std::to_string(w) + "_" + tag).c_str());
        }
        uint64_t seeds[6];
        for (uint64_t& s : seeds) s = rng();
        bool literalSource = seeds[4] % 3 == 0;
        YVariable* literal = var(words[seeds[5] % (sizeof words / sizeof words[0])]);
        if (seeds[4] % 7 == 1 && literal->type() == kYLiteral) literal->setInteger(static_cast<int32_t>(seeds[5] % 50));
        for (int w = 0; w < 2; ++w) {
            shape(world[w][2], world[w][3], seeds[0], seeds[1]);
            shape(world[w][3], world[w][2], seeds[1], seeds[0]);
            shape(world[w][0], world[w][2], seeds[2], seeds[3]);
            shape(world[w][1], world[w][3], seeds[3], seeds[2]);
        }
        YVariable* source[2] = {literalSource ? literal : world[0][0], literalSource ? literal : world[1][0]};
        std::string before = stateOf(source[0]);
        if (world[0][1]->copyNumberQuick(source[0])) ++quick;
        else world[0][1]->setTextOf(source[0]);
        world[1][1]->setTextOf(source[1]);
        const std::string in[2] = {"0_" + tag, "1_" + tag};
        for (int r = 0; r < 4; ++r) {
            ASSERT_EQ(stateOf(world[0][r], in[0]), stateOf(world[1][r], in[1])) << round << " role " << r << " from " << before;
        }
        // A later text and number still land the same way.
        world[0][1]->setText("123456789012345678901234567890", -1);
        world[1][1]->setText("123456789012345678901234567890", -1);
        ASSERT_EQ(stateOf(world[0][1], in[0]), stateOf(world[1][1], in[1])) << round;
    }
    EXPECT_GT(quick, 600);
}

// The text of a procedure word as calls read it.
TEST_F(CallsValueTest, ProcedureTextIsWhatTextGives) {
    struct Case {
        const char* text;
        bool alias;
        bool plus;
    };
    const Case cases[] = {{"+12", false, true}, {"+0", false, true}, {"12", false, false}, {"'+12'", false, false},
                          {"`+12", false, false}, {"p", false, false}, {"+12", true, false}, {"+", false, true}};
    for (const Case& c : cases) {
        YVariable* target = var("target_");
        target->setText("+40", -1);
        YVariable* v = var(c.alias ? "aliased_" : "word_");
        v->setText(c.text, -1);
        if (c.alias) {
            v->setMode(kYAlias);
            v->setLink(target->tableIndex());
        }
        int32_t n = -1;
        const char* t = v->procedureText(&n);
        EXPECT_EQ(t != nullptr, c.plus) << c.text;
        if (t) {
            int32_t m = 0;
            const char* want = v->text(&m);
            EXPECT_EQ(std::string(t, static_cast<size_t>(n)), std::string(want, static_cast<size_t>(m))) << c.text;
        }
    }
    YVariable* number = var("number_");
    number->setInteger(5);
    int32_t n = 0;
    EXPECT_EQ(number->procedureText(&n), nullptr);
    EXPECT_EQ(var("undefined_")->procedureText(&n), nullptr);
}

// Calls that the quick path takes or must leave to the general one: run on,
// they say what stepping says.
TEST(CallsRunTest, RunOnCallsSayWhatSteppingSays) {
    const char* scripts[] = {
        // numbers, texts, elements, expressions and missing words as arguments
        "a=[ 4 5 6\nu= 'w v'\nfor i 1 3\n[\ncall p i 007 +3 2.5 u a.i i*2\n]\n"
        "procedure p x y z w v e f\n[\nsay x y z w v e f\n]\n",
        // fewer and more arguments than parameters; undefined parameters
        "call p 1\ncall p 1 2 3 4\ncall p\nsay x y z\nprocedure p x y z\n[\nsay x y z\n]\n",
        // parameters that are the caller's own words, swapped and shared
        "a= 1\nb= 2\nfor i 1 4\n[\ncall p b a\n]\nsay a b\ncall q i i\nsay i\nprocedure p a b\n[\nsay a b\n]\n"
        "procedure q i j\n[\ni= i+j\n]\n",
        // a procedure word given another procedure's cell, and back
        "f= p\nfor i 1 6\n[\ncall f i\nif i=2\n[\nf= q\n]\nif i=4\n[\nf= p\n]\n]\n"
        "procedure p x\n[\nsay p x\n]\nprocedure q x y\n[\nsay q x y\n]\n",
        // a call through a name held as a quoted text, and an undefined call
        "g= 'p'\nfor i 1 3\n[\ncall g i\n]\nprocedure p x\n[\nsay x\n]\n",
        // recursion with loops left by returning
        "n= 5\nr= 1\ncall f\nsay r n\nprocedure f\n[\nfor k 1 3\n[\nif n\n[\nr= r*n\nn= n-1\ncall f\n]\n]\n]\n",
        // beyond the call stack: the extra calls are refused
        "d= 0\ncall f\nsay d\nprocedure f\n[\nd= d+1\nif d<3000\n[\ncall f\n]\n]\n",
        // a constant and an alias as parameters
        "call p 7 8\nsay SYSTEM RECEIVER\nprocedure p SYSTEM RECEIVER\n[\nsay SYSTEM RECEIVER\n]\n",
        // more pairs than a call cell keeps
        "call p 1 2 3 4 5 6 7 8 9 10\nsay a b c d e f g h i j\n"
        "procedure p a b c d e f g h i j\n[\nsay j i h g f e d c b a\n]\n",
        // a header reached by ordinary flow after a call returned
        "call p 1\nprocedure p x\n[\nsay x\n]\nsay after\n",
        // an idle handler calling procedures while the main flow waits
        "n= 0\nidle 1 h\nwait\nsay back n\nprocedure h\n[\ncall p 1\ncall p 2\nsay in n\ndrop idle\ndrop wait\n]\n"
        "procedure p x\n[\nfor k 1 3\n[\nn= n+x\n]\n]\n",
    };
    for (const char* script : scripts) {
        std::string stepped = sayOf(script, false);
        EXPECT_EQ(sayOf(script, true), stepped) << script;
        EXPECT_NE(stepped.rfind("|sp=", 0), 0u) << script;  // something was said
    }
}

// A word holding the number of a cell that is no header: the call jumps
// there with nothing to take, in both modes.
TEST(CallsRunTest, CallToACellThatIsNoHeader) {
    for (bool runOn : {false, true}) {
        scripttest::ScriptDriver d;
        // cells: 0 yield, 1 call, 2 say, 3 n= 9, 4 n= n+1, 5 say
        YThread* t = d.run("call f\nsay n\nn= 9\nn= n+1\nsay in n\n", runOn);
        ASSERT_TRUE(t && t->loaded);
        theHeap.at(theHeap.findOrCreate("f", 1))->setText("+4", 2);
        theHeap.at(theHeap.findOrCreate("n", 1))->setText("5", 1);
        d.runToEnd(1000);
        EXPECT_EQ(d.sayText(), "in 6") << runOn;
        EXPECT_EQ(t->sp, 1) << runOn;
    }
}

// Random programs of calls: the words of arguments and parameters, the
// number of each, nested calls and procedure words changed on the way.
TEST(CallsRunTest, RandomCallProgramsRunOnAsStepped) {
    std::mt19937_64 rng(5);
    const char* arguments[] = {"i",   "j",   "2",     "-7",     "007", "+3",  "0",     "12345678901", "2147483648",
                               "2.5", "0.1", "1e3",   "'two'",  "u",   "x",   "y",     "a.i",         "a.2",
                               "i*2", "i+0.5", "none", "s",     "t",   "-0", "1.50", "q"};
    const char* parameters[] = {"x", "y", "z", "s", "t", "i", "u"};
    for (int round = 0; round < 150; ++round) {
        const int procedures = 2 + static_cast<int>(rng() % 3);
        auto pick = [&rng](const char* const* list, size_t n) { return std::string(list[rng() % n]); };
        auto callOf = [&](int from) {
            int to = from + 1 + static_cast<int>(rng() % static_cast<uint64_t>(procedures - from));
            // "f" (any procedure) only from the main flow, where it cannot recurse.
            std::string line = "call ";
            if (from == 0 && rng() % 5 == 0) {
                line += 'f';
            } else {
                line += 'p';
                line += std::to_string(to);
            }
            int n = static_cast<int>(rng() % 5);
            for (int k = 0; k < n; ++k) {
                line += ' ';
                line += pick(arguments, sizeof arguments / sizeof arguments[0]);
            }
            return line + "\n";
        };
        std::string script = "a=[ 4 5 6\nu= 'w v'\nq= -3\ns= 0\nt= 1\nf= p" + std::to_string(procedures) + "\n";
        script += "for i 1 " + std::to_string(2 + rng() % 6) + "\n[\n";
        for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k) {
            switch (rng() % 5) {
                case 0:
                    script += "f= p" + std::to_string(1 + rng() % static_cast<uint64_t>(procedures)) + "\n";
                    break;
                case 1:
                    script += "s= s+i\n";
                    break;
                default:
                    script += callOf(0);
                    break;
            }
        }
        script += "]\nsay x y z s t u i\n";
        for (int p = 1; p <= procedures; ++p) {
            script += "procedure p" + std::to_string(p);
            for (int k = 0, n = static_cast<int>(rng() % 4); k < n; ++k) {
                script += ' ';
                script += pick(parameters, sizeof parameters / sizeof parameters[0]);
            }
            script += "\n[\nsay p" + std::to_string(p) + " x y z\n";
            if (p < procedures && rng() % 2) {
                script += "for j 1 " + std::to_string(1 + rng() % 3) + "\n[\n" + callOf(p) + "]\n";
            }
            if (p < procedures && rng() % 2) script += callOf(p);
            script += "t= t+1\n]\n";
        }
        std::string stepped = sayOf(script, false);
        ASSERT_EQ(sayOf(script, true), stepped) << script;
    }
}

}  // namespace
