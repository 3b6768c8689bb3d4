// Script lookup: the "ScIx" index of "Scripts.grp", the fallback to files,
// the switch that skips the group file and the current-script hook.
#include <gtest/gtest.h>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "runtime/resgroup_fixture.h"

using namespace grouptest;

namespace {

// The lines cover both token orders, a comment, a padded number, a quoted name, one name with two
// numbers and one number with two names. "lonely" has a single token and ends the reading, so the
// 404 line after it must not become an entry.
const char kIndex[] =
    "401 WS401.MPS\r\n"
    "hub.mps 402\r\n"
    "# a comment line\r\n"
    "0 zero.mps\r\n"
    "Second.MPS 0403\r\n"
    "403 \"Spaced Name.mps\"\r\n"
    "hub.mps 999\r\n"
    "lonely\r\n"
    "404 after.mps\r\n";

// The hook is a free function and has nowhere of its own to keep what it is given, so the names
// collect here. SetUp empties the list because it outlives each test.
std::vector<std::string> recorded;
// Copies the text, so the list does not depend on how long the caller keeps its name buffer.
void record(const char* name) { recorded.emplace_back(name); }

}  // namespace

class ScriptLookupTest : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        recorded.clear();
    }
    // Stores scripts 401 to 403 whatever index is passed. An index that names another number
    // therefore gives an entry without a resource.
    void saveScripts(const std::string& index = kIndex) {
        saveGroup("Scripts.grp", {{"ScIx", 0, text(index)},
                                  {"MPS ", 401, text("say first")},
                                  {"MPS ", 402, text("say hub")},
                                  {"MPS ", 403, text("say second")}});
    }
};

TEST_F(ScriptLookupTest, IndexLinesInEitherOrder) {
    saveScripts();
    ScriptFactory* f = ScriptFactory::instance();
    std::vector<std::pair<std::string, int32_t>> got;
    f->entries.forEach([&](ScriptSpec* s) { got.emplace_back(s->name, s->id); });
    // Names are kept in lower case and in file order, with repeats left in. In "0 zero.mps" the 0
    // is not taken as a number in front: it becomes the name, and "zero.mps" then reads as number
    // 0.
    const std::vector<std::pair<std::string, int32_t>> want = {
        {"ws401.mps", 401}, {"hub.mps", 402}, {"0", 0}, {"second.mps", 403}, {"spaced name.mps", 403}, {"hub.mps", 999}};
    EXPECT_EQ(got, want) << "the single-token line ends the index";
    EXPECT_STREQ(ScriptFactory::getScriptName(402), "hub.mps");
    EXPECT_STREQ(ScriptFactory::getScriptName(403), "second.mps") << "first entry wins";
    EXPECT_EQ(ScriptFactory::getScriptName(404), nullptr);
    EXPECT_NE(ResourceRegistry::openFile("scripts.grp"), nullptr);
}

TEST_F(ScriptLookupTest, ScriptsComeFromTheGroupThenFromFiles) {
    saveScripts();
    save("scripts/hub.mps", text("say hub from a folder"));
    save("other.mps", text("say other"));
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"WS401.mps", "say first"},
        {"HUB.MPS", "say hub"},
        {"scripts\\hub.mps", "say hub from a folder"},  // folder part: not the index entry
        {"other.mps", "say other"},                      // not in the index
        {"nowhere.mps", ""},                             // a stream that reads nothing
    };
    for (const auto& c : cases) {
        QXIStream* s = openScriptFile(c.name);
        // Even a script found nowhere gives a stream object, so the caller tells a missing script
        // by reading nothing and not by a null pointer.
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(take(s), c.want) << c.name;
    }
    // Asked directly, the factory looks in the group alone and answers null, although the file
    // exists and openScriptFile finds it.
    EXPECT_EQ(ScriptFactory::getScript("scripts\\hub.mps"), nullptr);
    EXPECT_EQ(take(ScriptFactory::getScript("Spaced Name.mps")), "say second");
}

// An entry whose resource is missing falls back to the file.
TEST_F(ScriptLookupTest, MissingResourceFallsBackToTheFile) {
    saveScripts("405 gone.mps\r\n");
    save("gone.mps", text("say file"));
    EXPECT_EQ(ScriptFactory::getScript("gone.mps"), nullptr);
    EXPECT_EQ(take(openScriptFile("gone.mps")), "say file");
}

TEST_F(ScriptLookupTest, DisabledGroupFileStaysOpenButIsNotAsked) {
    saveScripts();
    save("hub.mps", text("say hub file"));
    ScriptFactory::disableGroupFile();
    // The switch changes only the lookup; the group stays registered, and enabling it again brings
    // the indexed script back.
    EXPECT_NE(ResourceRegistry::openFile("Scripts.grp"), nullptr);
    EXPECT_EQ(take(openScriptFile("hub.mps")), "say hub file");
    ScriptFactory::enableGroupFile();
    EXPECT_EQ(take(openScriptFile("hub.mps")), "say hub");
}

TEST_F(ScriptLookupTest, WithoutScriptsGroupEverythingIsAFile) {
    save("hub.mps", text("say hub file"));
    EXPECT_EQ(take(openScriptFile("hub.mps")), "say hub file");
    EXPECT_EQ(ScriptFactory::instance()->entries.count, 0);
    ScriptFactory::destroy();
    EXPECT_EQ(ResourceRegistry::openFile("scripts.grp"), nullptr) << "destroy closes the group file";
    EXPECT_EQ(ScriptFactory::existing(), nullptr);
    // With a group that has no index, the new instance made after destroy still exists and just
    // has no entries.
    saveGroup("Scripts.grp", {{"MPS ", 1, text("x")}});  // no index
    EXPECT_EQ(ScriptFactory::instance()->entries.count, 0);
}

TEST_F(ScriptLookupTest, CurrentScriptIsRecordedExceptForTheFixedThree) {
    saveScripts();
    recordCurrentScriptHook = record;
    // The three fixed names are recognized after the folder is dropped and the case lowered, so
    // "C:\game\MAP.MPS" counts as one. The last name is recorded although no such script was
    // saved.
    for (const char* name : {"SignIn.mps", "C:\\game\\MAP.MPS", "ws401.mps", "Hub.mps", "scripts\\Deep\\Place.MPS"})
        delete openScriptFile(name);
    EXPECT_EQ(recorded, (std::vector<std::string>{"hub.mps", "place.mps"}));
}

// The provider as the script thread uses it: a script found only in the
// group file runs.
TEST_F(ScriptLookupTest, ThreadLoadsItsScriptFromTheGroup) {
    makeApp();
    saveScripts();
    YThread t("hub.mps", openScriptFile);
    EXPECT_TRUE(t.loaded);
    EXPECT_STREQ(t.scriptName, "hub.mps");
}
