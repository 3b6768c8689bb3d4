// Random programs mixing conditions, element reads and writes with computed
// indices, texts and their operators, calls with an if inside, recursion,
// counted and while loops, numbers with fractions and text-keyed elements: run on, they must say the same and leave the same
// variables as stepped one cell at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/script_driver.h"
#include "platform/random.h"

namespace {

const char* const kNames[] = {"a", "b", "c", "i", "t", "u"};
const char* const kValues[] = {"0",   "1",    "-1",  "7",    "2.5", "0.5", "007",  "'0'",  "'`0'", "abc",
                               "'b'", "1999999999", "12345678901", "1/100000", "'x'+3", "e.2", "-7"};
const char* const kOps[] = {"+", "-", "*", "%", "\\", "<", ">", "=", "#", "/", "@", "|"};

std::string pick(std::mt19937& rng, const char* const* list, size_t n) { return list[rng() % n]; }
#define PICK(list) pick(rng, list, sizeof list / sizeof *list)

// Texts and their operators; "?" draws a random digit, "$" reads a text as
// a word, substrings take computed positions.
const char* const kTexts[] = {"w.k", "w.i", "'fig'", "'pear'", "zz", "t", "'0'", "''", "?", "$t", "t|k|2", "w.i|2|k"};

std::string term(std::mt19937& rng) {
    switch (rng() % 11) {
        case 10: return rng() % 3 == 0 ? "m.i.k" : rng() % 2 ? "h.k" : "h.2";
        case 0: return "e.i";
        case 1: return "e.k";
        case 2: return "w.i";
        case 3: return "k";
        case 8: return PICK(kTexts);  // texts compared and joined
        case 4: case 5: return PICK(kNames);
        default: return PICK(kValues);
    }
}

std::string expression(std::mt19937& rng) {
    std::string e = term(rng);
    for (int n = static_cast<int>(rng() % 3); n > 0; --n) {
        std::string op = PICK(kOps);
        if (op == "|") return e.find_first_of("+-*%\\<>=#/@|") == std::string::npos ? e + "|2|3" : e;
        e += op + term(rng);
    }
    if (rng() % 8 == 0) e = "~" + e;
    return e;
}

std::string statement(std::mt19937& rng, int depth);

std::string block(std::mt19937& rng, int depth) {
    std::string s = "[\n";
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) s += statement(rng, depth + 1);
    return s + "]\n";
}

std::string statement(std::mt19937& rng, int depth) {
    const unsigned kind = static_cast<unsigned>(rng() % (depth > 2 ? 8 : 16));
    switch (kind) {
        case 14: return "h.k= " + expression(rng) + "\n";
        case 15:
            switch (rng() % 4) {
                case 0: return "h.i= h.k\n";
                case 1: return "m.k.i= " + term(rng) + "\n";
                case 2: return "y= ?|1|1\ny= y+?\n";  // as many digits drawn both ways
                default:  // a text naming a class, joined or quoted
                    return rng() % 2 ? "u= 'Test'+'Thing'\n" : "u= 'TestThing'\n";
            }
        case 0: return "e.i= " + expression(rng) + "\n";
        case 1: return "i= (k+" + PICK(kNames) + ")%7\n";
        case 2: return rng() % 2 ? "t= t+" + term(rng) + "\nt= t|2\n" : "u= " + PICK(kTexts) + "+" + term(rng) + "\nc= c+(" + PICK(kTexts) + "=" + PICK(kTexts) + ")\n";
        case 3: return "say " + expression(rng) + " " + term(rng) + "\n";
        case 4: return "call p " + term(rng) + " " + expression(rng) + " " + term(rng) + "\n";
        case 5: return "w.k= " + term(rng) + "\n";
        case 6: case 7: return PICK(kNames) + std::string("= ") + expression(rng) + "\n";
        case 8: case 9: {
            std::string condition;
            switch (rng() % 3) {
                case 0: condition = expression(rng); break;
                case 1: condition = PICK(kNames) + std::string(PICK(kOps)) + PICK(kNames); break;
                default: condition = PICK(kTexts) + std::string(PICK(kOps)) + PICK(kTexts); break;
            }
            std::string s = "if " + condition + "\n" + block(rng, depth);
            if (rng() % 3 == 0) {
                // else if ... else, the inner if in the outer else's block
                s += "else\n[\nif " + PICK(kTexts) + std::string(rng() % 2 ? "<" : "=") + PICK(kTexts) + "\n" +
                     block(rng, depth + 1) + "else\n" + block(rng, depth + 1) + "]\n";
            } else if (rng() % 2) {
                s += "else\n" + block(rng, depth);
            }
            return s;
        }
        case 10:
            if (depth > 0) return "k= k\n";  // one counted loop at a time: k is its counter
        {
            const int from = static_cast<int>(rng() % 3);  // up to a limit not below: no 16-bit wrap
            return "for k " + std::to_string(from) + " " + std::to_string(from + static_cast<int>(rng() % 5)) + "\n" +
                   block(rng, depth);
        }
        case 11: {
            // A loop on a condition word, its own word at each depth: an inner
            // loop resetting the outer one's could run for ever.
            const std::string n = depth ? "n" + std::to_string(depth) : "n";
            return n + "= " + std::to_string(rng() % 5) + "\nfor " + n + "\n[\n" + n + "= " + n + "-1\n" +
                   statement(rng, depth + 1) + "]\n";
        }
        case 12: return "r= " + std::to_string(rng() % 6) + "\ncall q\n";
        default: return "if " + expression(rng) + (rng() % 2 ? "\nbreak\n" : "\ncontinue\n");
    }
}

std::string program(std::mt19937& rng) {
    std::string text = "e=[ 3 0 abc 2.5 -1 007 'q'\nw=[ pear fig 0 apple\nk= 1\nt= 'x'\n";
    for (const char* name : {"a", "b", "c", "u"})
        if (rng() % 4) text += std::string(name) + "= " + (rng() % 3 ? std::to_string(static_cast<int>(rng() % 9) - 2) + "+0" : PICK(kValues)) + "\n";
    for (int n = 2 + static_cast<int>(rng() % 5); n > 0; --n) text += statement(rng, 0);
    text += "say a b c i t u n r k\n";
    // A procedure of three arguments with an if inside, and one calling itself.
    text += "procedure p x y z\n[\nif x<y\n[\na= a+1\n" + statement(rng, 3) + "]\nelse\n[\nb= " + expression(rng) +
            "\n]\nc= z\n]\n";
    text += "procedure q\n[\nif r\n[\nr= r-1\nu= u+r\ncall q\n]\n]\n";
    return text;
}

std::string runIn(bool runOn, const std::string& script) {
    scripttest::ScriptDriver d;
    platform::seedRandom(20261228);
    YThread* t = d.run(script, runOn);
    if (!t || !t->loaded) return "";
    d.runToEnd(400000);
    std::string result = d.sayText() + "|pc=" + std::to_string(t->pc) + " sp=" + std::to_string(t->sp) +
                         " loops=" + std::to_string(t->loopTop);
    for (const char* name : {"a", "b", "c", "i", "t", "u", "n", "r", "k", "x", "y", "z", "e.1", "e.2", "e.3", "e.4",
                             "e.5", "e.6", "e.0", "w.1", "w.2", "w.0", "w.5", "h.0", "h.2", "h.4", "m.1.1", "m.0.2"}) {
        result += ' ';
        result += scripttest::variableState(name);
    }
    // Every variable at its position (past the first line's word).
    for (int32_t i = 3; i < theHeap.count(); ++i)
        if (YVariable* v = theHeap.at(i); v && v->type() == kYName && v->name()) result += std::string(" ") + v->name();
    return result;
}

// Numbers with fractions, calls with computed arguments and elements keyed
// by texts: the quick ways for these must back out exactly where the
// general way differs (15-digit rounding, the text rule of conditions,
// number texts, texts naming numbers or classes used as keys).
const char* const kReals[] = {"0.5", "2.5", "1/3", "0.1", "-0.25", "1e-05", "0.000001", "3.14159", "0", "7",
                              "1/7*1000000", "123456.789012345", "0.1+0.2", "2/3-1", "1e+20", "-0.0000001",
                              "1e-12", "0.00000000037", "1/3/1000000000000", "2.5e-200"};
const char* const kRealNames[] = {"x", "y", "d", "g"};
const char* const kRealOps[] = {"+", "-", "*", "/", "<", ">", "="};
const char* const kKeys[] = {"'red'", "'blue'", "'gold'", "w.i", "w.k", "k+'x'", "'007'", "3", "'TestThing'",
                             "z", "nx.k", "''"};

std::string realTerm(std::mt19937& rng) {
    switch (rng() % 6) {
        case 0: return PICK(kReals);
        case 1: return "h.k";
        default: return PICK(kRealNames);
    }
}

std::string realExpression(std::mt19937& rng) {
    std::string e = realTerm(rng);
    for (int n = static_cast<int>(rng() % 3); n > 0; --n) e += PICK(kRealOps) + realTerm(rng);
    return rng() % 5 == 0 ? "(" + e + ")/" + PICK(kReals) : e;
}

std::string realStatement(std::mt19937& rng, int depth) {
    switch (rng() % (depth > 2 ? 9 : 13)) {
        case 0: case 1: return PICK(kRealNames) + std::string("= ") + realExpression(rng) + "\n";
        case 2: return PICK(kRealNames) + std::string("= ") + PICK(kRealNames) + "\n";  // a copy
        case 3: return rng() % 2 ? "x= x*0.999+0.25\ny= (y+2/x)/2\n" : "d= d*x/7\ng= g+d\n";  // a series
        case 4: return "call f " + realExpression(rng) + " " + realExpression(rng) + " " + PICK(kKeys) + "\n";
        case 5: return "k= " + std::string(PICK(kKeys)) + (rng() % 2 ? "\nz= k\nt= z\n" : "\n");  // and copies
        case 6:
            if (rng() % 2) return "h.k= h.k+" + std::to_string(rng() % 5) + "*" + PICK(kRealNames) + "\n";  // a count
            return "h.k= " + realExpression(rng) + "\n";
        case 7: return rng() % 2 ? "nx.k= " + std::string(PICK(kKeys)) + "\n" : "z= nx.k\nt= t+z\n";
        case 8:
            if (rng() % 2)  // a word copied out of the list, then a key
                return "i= " + std::to_string(1 + rng() % 8) + "\nk= w.i\nt= t+k\ng= g+h.k\n";
            return "t= 'v'+" + realTerm(rng) + "\ns= s+~t\n";
        case 9: {
            std::string s = "if " + realExpression(rng) + "\n[\n" + realStatement(rng, depth + 1) + "]\n";
            if (rng() % 2) s += "else\n[\n" + realStatement(rng, depth + 1) + "]\n";
            return s;
        }
        case 10: return "r= " + std::to_string(rng() % 5) + "\ncall q r-1 " + realExpression(rng) + "\n";
        case 11: {  // a loop on a double falling below a bound
            const std::string n = depth ? "m" + std::to_string(depth) : "m";
            const char* const starts[] = {"1", "2.5", "30", "-1", "0.1+0.2", "1/3"};
            return n + "= " + PICK(starts) + "\nfor " + n + ">0.001\n[\n" + n + "= " + n + "/3\n" +
                   realStatement(rng, depth + 1) + "]\n";
        }
        default: {  // a walk through elements keyed by words
            const std::string n = depth ? "j" + std::to_string(depth) : "j";
            return n + "= 4\nk= w.1\nfor " + n + "\n[\n" + n + "= " + n + "-1\nk= nx.k\n" +
                   realStatement(rng, depth + 1) + "]\n";
        }
    }
}

std::string realProgram(std::mt19937& rng) {
    std::string text = "w=[ red green blue gold 007 red TestThing\nk= 'red'\nt= 'x'\ns= 0\n";
    for (const char* word : {"red", "green", "blue", "gold"}) text += "k= '" + std::string(word) + "'\nnx.k= w.2\n";
    for (const char* name : kRealNames)
        if (rng() % 4) text += std::string(name) + "= " + PICK(kReals) + "\n";
    for (int n = 2 + static_cast<int>(rng() % 6); n > 0; --n) text += realStatement(rng, 0);
    text += "say x y d g s t k z a b c u v r h.k h.red h.blue h.gold h.3 h.007 nx.red nx.green nx.blue nx.gold\n";
    text += "procedure f a b c\n[\nif a>b\n[\nx= a-b\n]\nelse\n[\ny= b/2\n]\nk= c\nh.k= h.k+a\n]\n";
    text += "procedure q u v\n[\nif u>0\n[\ng= g+v\ncall q u-1 v*0.5+u\n]\n]\n";
    return text;
}

// RANDOM_SEED and RANDOM_ROUNDS in the environment try other programs.
TEST(RandomProgramsTest, DoublesCallsAndTextKeysRunOnAsStepped) {
    std::mt19937 rng(std::getenv("RANDOM_SEED") ? std::atoi(std::getenv("RANDOM_SEED")) : 20261228);
    const int rounds = std::getenv("RANDOM_ROUNDS") ? std::atoi(std::getenv("RANDOM_ROUNDS")) : 300;
    int compared = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string text = realProgram(rng);
        const std::string stepped = runIn(false, text);
        if (stepped.empty()) continue;
        ++compared;
        ASSERT_EQ(runIn(true, text), stepped) << text;
    }
    EXPECT_GT(compared, rounds * 2 / 3);
}

// RANDOM_SEED and RANDOM_ROUNDS in the environment try other programs.
TEST(RandomProgramsTest, RunOnAsStepped) {
    std::mt19937 rng(std::getenv("RANDOM_SEED") ? std::atoi(std::getenv("RANDOM_SEED")) : 20261227);
    const int rounds = std::getenv("RANDOM_ROUNDS") ? std::atoi(std::getenv("RANDOM_ROUNDS")) : 300;
    int compared = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string text = program(rng);
        const std::string stepped = runIn(false, text);
        if (stepped.empty()) continue;  // a program the compiler refused
        ++compared;
        const std::string runOn = runIn(true, text);
        ASSERT_EQ(runOn.substr(0, 2000), stepped.substr(0, 2000)) << text;
        ASSERT_EQ(runOn, stepped) << text;
    }
    EXPECT_GT(compared, rounds * 2 / 3);  // most programs compile
}

}  // namespace
