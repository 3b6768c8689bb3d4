// Elements of an integer index written in run-on mode stay compact records
// in their base's table until something asks for the variable: every way of
// asking (a read by name, a reference, a parameter, drop, saving, a walk of
// the table) must see what the stepped run, which makes the variables at
// once, sees: the same output, the same variables at the same positions and
// the same compiled bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/script_driver.h"

namespace {

using scripttest::ScriptDriver;

// Every variable of the table in position order, with its state.
std::string heapListing() {
    std::string out;
    for (int32_t i = 0; i < theHeap.count(); ++i) {
        YVariable* v = theHeap.at(i);
        if (!v || v->type() != kYName || !v->name()) continue;
        out += std::to_string(i) + ":" + v->name() + "=" + scripttest::variableState(v->name()) + " ";
    }
    return out;
}

struct Outcome {
    std::string said, listing, compiled;
};

// The same program text both ways: stepped cell by cell, or by the driver's
// turns, which run on after "yield fast".
Outcome runIn(bool runOn, const std::string& script) {
    ScriptDriver d;
    YThread* t = d.run(script, true);
    if (!t || !t->loaded) return {};
    if (runOn) {
        d.runToEnd(100000);
    } else {
        for (int n = 0; n < 100000 && t->running && t->pc < t->cellCount; ++n) t->step(nullptr);
    }
    Outcome o;
    o.said = d.sayText();
    if (t->saveCompiled("after.mpc")) o.compiled = d.readFile("after.mpc");
    o.listing = heapListing();
    return o;
}

// h.0 .. h.5 hold 0, 10, .. 50: compact records when run on.
const std::string kFill = "for i 0 5\n[\nh.i= i*10\n]\n";

struct Case {
    const char* name;
    std::string script;
    const char* said;  // null: only the two runs are compared
};

class ElementRecordTest : public ::testing::TestWithParam<Case> {};

TEST_P(ElementRecordTest, RunOnAsStepped) {
    const Case& c = GetParam();
    const Outcome stepped = runIn(false, c.script);
    const Outcome runOn = runIn(true, c.script);
    if (c.said) {
        EXPECT_EQ(stepped.said, c.said);
    }
    EXPECT_EQ(runOn.said, stepped.said);
    EXPECT_EQ(runOn.listing, stepped.listing);
    EXPECT_FALSE(stepped.compiled.empty());
    EXPECT_TRUE(runOn.compiled == stepped.compiled);
}

INSTANTIATE_TEST_SUITE_P(
    Promotions, ElementRecordTest,
    ::testing::Values(
        Case{"ReadByName", kFill + "say h.3 h.0\n", "30 0"},
        Case{"ReadByNameInAnExpression", kFill + "x= h.2+h.4\nsay x\n", "60"},
        Case{"ReadAsText", kFill + "t= 'x'+h.1\nsay t ~t\n", "x10 3"},
        Case{"Condition", kFill + "i= 0\nif h.i\n[\nsay yes\n]\nelse\n[\nsay no\n]\nif h.2\n[\nsay two\n]\n", "no|two"},
        Case{"Reference", kFill + "r=& h.3\nsay r\nh.3= 5\nsay r h.3\n", nullptr},
        Case{"Parameter", kFill + "call p h.3\nsay h.3\nend\nprocedure p x\n[\nx= 99\n]\n", nullptr},
        Case{"DropOne", kFill + "i= 2\ndrop h.i\nsay h.2 h.1\n", nullptr},
        Case{"DropAll", kFill + "say h\ndrop [ h\nsay h.1 h.5 h.0\n", nullptr},
        Case{"DropByName", kFill + "drop var 'h.4'\nsay h.4\n", nullptr},
        Case{"WrittenAgainAfterARead", kFill + "say h.3\nfor i 0 5\n[\nh.i= h.i+1\n]\nsay h.3 h.4\n", "30|31 41"},
        Case{"OtherValues", kFill + "for i 1 4\n[\nh.i= 2.5\n]\nh.2= 'abc'\ni= 3\nh.i= -1000000000\ni= 4\nh.i= 1999999999+1\n"
                                    "say h.1 h.2 h.3 h.4\n",
             "2.5 abc -1000000000 2000000000"},
        Case{"NeverWritten", "for i 1 3\n[\nx= h.i\n]\ni= 7\nh.i= h.8+1\nsay h.7 h.2\n", nullptr},
        Case{"CopiedBetweenBases", kFill + "for i 0 5\n[\ng.i= h.i\n]\nsay g.4\nc= 0\nfor i 0 5\n[\nc= c+g.i\n]\nsay c\n", "40|150"},
        Case{"NamedBeforeIndexed", "g.2= 5\nfor i 1 3\n[\ng.i= g.i+i\n]\nsay g.1 g.2 g.3\n", nullptr},
        Case{"AnObject", kFill + "i= 1\nh.i= TestThing\nset h.i value 4\nget h.1 value v\nsay v\n", "4"},
        Case{"TwoIndices", "for i 0 3\n[\nfor j 1 3\n[\ng.i.j= i*10+j\n]\n]\nsay g.2.3 g.0.1\ni= 1\nj= 2\n"
                           "s= g.i.j+g.j.i\ng.i.j= g.i.j+1\ndrop [ g.3\nsay s g.1.2 g.3.1\n",
             nullptr},
        Case{"TwoIndicesNamedFirst", "g.1.2= 7\ni= 1\nj= 2\ng.i.j= g.i.j+1\nsay g.1.2\n", "8"},
        Case{"ASortOfRecords",
             "x= 7\nfor i 1 30\n[\nx= (x*31+11)%97\na.i= x\n]\nfor i 2 30\n[\nv= a.i\nj= i-1\nfor j\n[\nif a.j>v\n"
             "[\nk= j+1\na.k= a.j\nj= j-1\n]\nelse\n[\nbreak\n]\n]\nk= j+1\na.k= v\n]\nsay a.1 a.15 a.30\n",
             nullptr}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ElementRecordTableTest, RecordsBecomeVariablesWhenNamed) {
    ScriptDriver d;
    YThread* t = d.run(kFill, true);
    ASSERT_TRUE(t && t->loaded);
    d.runToEnd();
    YElementTable* table = theHeap.elementTable("h", 1);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->at(3), nullptr);
    EXPECT_TRUE(table->at(3)->compact());
    const int32_t position = static_cast<int32_t>(table->at(3)->index);
    // A look-up by name finds the record's position; reading it there makes
    // the variable named "h.3".
    EXPECT_EQ(theHeap.find("h.3", 3), position);
    YVariable* v = theHeap.at(position);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name(), "h.3");
    EXPECT_STREQ(v->text(), "30");
    EXPECT_EQ(v->tableIndex(), position);
    EXPECT_EQ(table->at(3)->variable, v);
    EXPECT_EQ(theHeap.find("h.3", 3), position);
    EXPECT_EQ(theHeap.indexOf(v), position);
    EXPECT_TRUE(table->at(4)->compact());  // the others stay records
}

}  // namespace
