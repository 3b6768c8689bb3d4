// Values as statements read them: numbers set natively inside expressions,
// object copies by mode, conditions and calls on raw value texts, class
// names built by expressions, and a call on a full call stack.
#include <string>

#include <gtest/gtest.h>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "engine/support/heap_fixture.h"
#include "engine/support/script_driver.h"
#include "engine/support/test_object.h"

using scripttest::ScriptDriver;

namespace {

class SetNumberTest : public scripttest::HeapFixture {};

// A number set natively reads through an expression before anything made
// its text.
TEST_F(SetNumberTest, AFractionReadsThroughAnExpressionAtOnce) {
    struct Case {
        double value;
        const char* word;
        const char* expected;
    };
    const Case cases[] = {
        {2.5, "x*2", "5"}, {2.5, "x+'a'", "2.5a"}, {2.5, "x+1", "3.5"}, {0.1, "x=0.1", "1"}, {7.0, "x*2", "14"},
    };
    for (const Case& c : cases) {
        YVariable* x = var("x");
        x->setNumber(c.value);
        YVariable* e = compile(c.word);
        ASSERT_NE(e, nullptr) << c.word;
        EXPECT_STREQ(e->text(), c.expected) << c.word;
        EXPECT_EQ(scriptError, 0) << c.word;
    }
}

TEST_F(SetNumberTest, AFractionInAnElementReadsThroughAnExpression) {
    var("i")->setInteger(3);
    var("a.3")->setNumber(1.25);
    YVariable* e = compile("a.i*4");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->text(), "5");
}

struct SayCase {
    const char* name;
    const char* script;
    const char* said;
};

class StatementValueTest : public ::testing::TestWithParam<SayCase> {};

TEST_P(StatementValueTest, StepsAndRunsOnToTheSameOutput) {
    for (bool runOn : {false, true}) {
        ScriptDriver d;
        YThread* t = d.run(GetParam().script, runOn);
        ASSERT_TRUE(t->loaded);
        d.runToEnd(20000);
        EXPECT_EQ(d.sayText(), GetParam().said) << (runOn ? "run on" : "stepped");
        EXPECT_TRUE(ScriptDriver::alerts.empty());
    }
}

const SayCase kValueCases[] = {
    // An owner given an owner's object holds a copy, whoever owns it.
    {"OwnerToOwnerCopiesByMode",
     "o= TestThing\nset o value 1\nr=& o\np= r\nq= p\nset q value 5\nget o value v\nget q value w\nsay v w\n", "1 5"},
    {"ReferenceSharesTheObject", "o= TestThing\nr=& o\nset r value 3\nget o value v\nsay v\n", "3"},
    // Conditions read the raw value: a stored backquote before a 0 makes
    // a text that is true (its text without the backquote is 0).
    {"BackquotedZeroIsTrue", "x= '`0'\nif x\nsay yes\nsay x\n", "yes|0"},
    {"BackquotedZeroInAnElementIsTrue", "i= 2\na.i= '`0'\nif a.i\nsay yes\n", "yes"},
    {"AssignedBackquoteExpressionLosesItsMark", "x= `0\nif x\nsay no\nsay x\n", "0"},
    {"QuotedZeroLiteralIsFalse", "if '0'\nsay no\nif '01'\nsay no\nif ''\nsay empty\n", "empty"},
    {"ConditionTextRule",
     "a= 0.5\nb= 1/100000\nc= 007\nd= 0-1\nif a\nsay a\nif b\nsay b\nif c\nsay c\nif d\nsay d\nif 1/2\nsay half\n"
     "if 1/100000\nsay small\n",
     "1e-05|-1|small"},
    // A plain text naming a class makes the object (n and p hold one, o a
    // copy of n's); other texts are copied.
    {"TextNamingAClassCreates",
     "n= 'TestThing'\no= n\nset o value 4\nget o value v\np= 'TestThing'\nset p value 6\nget p value w\n"
     "q= 'pear'\nr= q\nsay v w n r\n",
     "4 6 \xA5 pear"},
    {"WhileOnABackquotedZero", "x= '`0'\nn= 0\nfor x\n[\nn= n+1\nif n>2\nx= 0\n]\nsay n\n", "3"},
};

INSTANTIATE_TEST_SUITE_P(Values, StatementValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A class name built by an expression creates the object, into a
// reference too.
TEST(StatementObjectTest, AnExpressionNamingAClassCreatesIntoAReference) {
    for (bool runOn : {false, true}) {
        ScriptDriver d;
        YThread* t = d.run("x=& 'Test'+'Thing'\nset x value 7\nget x value v\nsay v\n", runOn);
        ASSERT_TRUE(t->loaded);
        d.runToEnd(2000);
        EXPECT_EQ(d.sayText(), "7");
        // A reference owns nothing: the object is the test's to delete.
        YVariable* x = theHeap.at(theHeap.find("x", 1));
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->heldObject(), nullptr);
        EXPECT_FALSE(x->ownsObject());
        delete x->heldObject();
    }
}

// The call's word is followed by its raw value: a backquoted name is not
// the procedure of that name.
TEST(StatementCallTest, ACallReadsTheRawValueText) {
    ScriptDriver d;
    YThread* t = d.run("q= '`p'\ncall q\nsay after\nprocedure p\n[\nsay inside\n]\n", false);
    ASSERT_TRUE(t->loaded);
    for (int i = 0; i < 8 && t->running; ++i) d.turn();
    EXPECT_EQ(d.sayText(), "");  // a script switch, not the procedure
}

// A call on a full call stack is not made and is reported once.
TEST(StatementCallTest, AFullCallStackIsReported) {
    for (bool runOn : {false, true}) {
        ScriptDriver d;
        std::vector<std::string> faults;
        static std::vector<std::string>* sink;
        sink = &faults;
        void (*saved)(const char*) = YThread::scriptFault;
        YThread::scriptFault = [](const char* text) { sink->push_back(text); };
        YThread* t = d.run("n= 0\ncall f\nsay n\nprocedure f\n[\nn= n+1\nif n<3000\ncall f\n]\n", runOn);
        ASSERT_TRUE(t->loaded);
        d.runToEnd(100000);
        YThread::scriptFault = saved;
        EXPECT_EQ(d.sayText(), "2047");  // each call made entered f once
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults[0].find("call f: the call stack is full (2047 entries)"), std::string::npos) << faults[0];
    }
}

// By default the report is an alert.
TEST(StatementCallTest, AFullCallStackShowsAnAlertByDefault) {
    ScriptDriver d;
    YThread* t = d.run("n= 0\ncall f\nprocedure f\n[\nn= n+1\nif n<2100\ncall f\n]\n", true);
    ASSERT_TRUE(t->loaded);
    d.runToEnd(100000);
    ASSERT_EQ(ScriptDriver::alerts.size(), 1u);
    EXPECT_NE(ScriptDriver::alerts[0].find("call stack is full"), std::string::npos);
}

}  // namespace
