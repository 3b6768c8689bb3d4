// The resource registry: search order, deferred unloading, file names and
// the native script functions.
#include <gtest/gtest.h>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "runtime/resgroup_fixture.h"

using namespace grouptest;

namespace {

// Global because the completion is a plain function with nowhere to keep state; SetUp puts it back
// to 0, so each test counts its own calls.
int completions = 0;
void countCompletion(std::intptr_t) { ++completions; }

// A file holding group 5 (TEXT 1 = label) and TEXT 1 = "file <label>".
std::vector<GroupResource> fileWithGroup5(const std::string& label) {
    // TEXT 1 exists both inside group 5 and beside it, with different words, so the answer tells
    // its source: for label "a" it is "a" from the loaded group and "file a" from the file. TEXT 2
    // is only in the group, TEXT 3 only in the file.
    const Bytes group = fixgen::groupImage({{"TEXT", 1, text(label)}, {"TEXT", 2, text("only " + label)}});
    return {{"RGrp", 5, group}, {"TEXT", 1, text("file " + label)}, {"TEXT", 3, text("three " + label)}};
}

// Puts at most one word in the shared argument list, rewinds it before the call, and clears it on
// both sides so no word reaches the next call. An ASSERT here ends only this helper, not the test
// that called it.
void callNative(const char* name, const char* word) {
    QXScriptableObject::clearArgs();
    if (word) QXScriptableObject::pushArg(word);
    QXScriptableObject::rewindArgs();
    YKeyword* k = YThread::findFunction(name);
    ASSERT_NE(k, nullptr) << name;
    ASSERT_NE(k->link, nullptr);
    k->link->call();
    QXScriptableObject::clearArgs();
}

}  // namespace

class RegistryTest : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        completions = 0;
    }
};

// A lookup asks the loaded groups before the open files, and the files from the newest back. TEXT
// 1 is "file b" at first; once group 5 is loaded the same call gives "b", though the file still
// holds its own TEXT 1.
TEST_F(RegistryTest, LoadedGroupsComeFirstThenTheNewestFile) {
    saveGroup("a.grp", fileWithGroup5("a"));
    saveGroup("b.grp", fileWithGroup5("b"));
    ResourceRegistry::openGroupFile("a.grp");
    ResourceRegistry::openGroupFile("b.grp");
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "file b");
    EXPECT_EQ(take(ResourceRegistry::getResource(3, "TEXT")), "three b");
    ResourceRegistry::loadGroup(5);  // from b, the newest file
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "b");
    ResourceRegistry::closeGroupFile("b.grp");
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "b") << "the loaded group keeps its bytes";
    EXPECT_EQ(take(ResourceRegistry::getResource(3, "TEXT")), "three a");
    EXPECT_EQ(ResourceRegistry::getResource(9, "TEXT"), nullptr);
}

TEST_F(RegistryTest, UnloadMarksTheNewestCopyUntilThePurge) {
    saveGroup("a.grp", fileWithGroup5("a"));
    saveGroup("b.grp", fileWithGroup5("b"));
    ResourceRegistry::openGroupFile("a.grp");
    ResourceRegistry::loadGroup(5);  // copy from a
    ResourceRegistry::openGroupFile("b.grp");
    ResourceRegistry::loadGroup(5);  // copy from b, newest
    ASSERT_EQ(ResourceRegistry::groups.count, 2);
    ResourceRegistry::closeGroupFile("a.grp");
    ResourceRegistry::closeGroupFile("b.grp");

    ResourceRegistry::unloadGroup(5);
    // A marked record stays in the list, so the second call meets b's copy again. Were it to mark
    // a's copy instead, the next lookup would find nothing rather than "only a".
    ResourceRegistry::unloadGroup(5);  // the same (newest) record again
    EXPECT_EQ(ResourceRegistry::groups.count, 2) << "nothing deleted before a purge";
    EXPECT_TRUE(ResourceRegistry::hasResource(2, "TEXT"));
    // getResource purges before it searches: b's marked copy goes and the count drops from 2 to 1.
    EXPECT_EQ(take(ResourceRegistry::getResource(2, "TEXT")), "only a") << "purged, the older copy answers";
    EXPECT_EQ(ResourceRegistry::groups.count, 1);

    ResourceRegistry::unloadGroup(5);
    EXPECT_TRUE(ResourceRegistry::hasResource(2, "TEXT")) << "hasResource does not purge";
    EXPECT_EQ(ResourceRegistry::getResource(2, "TEXT"), nullptr);
    EXPECT_FALSE(ResourceRegistry::hasResource(2, "TEXT"));
    ResourceRegistry::unloadGroup(5);  // not loaded: nothing
    EXPECT_EQ(ResourceRegistry::groups.count, 0);
}

TEST_F(RegistryTest, StreamsOfAGroupSurviveItsPurge) {
    saveGroup("a.grp", fileWithGroup5("a"));
    ResourceRegistry::openGroupFile("a.grp");
    ResourceRegistry::loadGroup(5);
    QXIStream* s = ResourceRegistry::getResource(2, "TEXT");
    QXIStream* fromFile = ResourceRegistry::getResource(3, "TEXT");
    // Unloading only marks the groups, so the purge is needed to delete them. Both streams are
    // read after it, which works only if they keep what they need themselves.
    ResourceRegistry::unloadAllGroups();
    ResourceRegistry::closeAll();
    ResourceRegistry::purge();
    EXPECT_EQ(ResourceRegistry::groups.count, 0);
    EXPECT_EQ(ResourceRegistry::files.count, 0);
    EXPECT_EQ(take(s), "only a");
    EXPECT_EQ(take(fromFile), "three a");
}

TEST_F(RegistryTest, FileNamesCompareLowerCased) {
    saveGroup("Mixed.grp", fileWithGroup5("m"));
    std::vector<std::string> opened;
    // The hook lambda captures nothing, so it reaches the vector through a static pointer. That is
    // set in its own statement because a static's initialiser runs once, and a repeated run would
    // keep the address of a dead vector.
    static std::vector<std::string>* seen = nullptr;
    seen = &opened;
    ResourceRegistry::openingFileHook = [](const char* n) { seen->emplace_back(n); };
    ResourceRegistry::openGroupFile("Mixed.grp");
    ResourceRegistry::openGroupFile("MIXED.GRP");
    EXPECT_EQ(ResourceRegistry::files.count, 1);
    EXPECT_EQ(opened, (std::vector<std::string>{"Mixed.grp", "MIXED.GRP"})) << "the hook runs for every open";
    EXPECT_NE(ResourceRegistry::openFile("mixed.GRP"), nullptr);
    ResourceRegistry::closeGroupFile("mixed.grp");
    EXPECT_EQ(ResourceRegistry::files.count, 0);
    ResourceRegistry::closeGroupFile("mixed.grp");  // not open: nothing

    // Missing files are recorded all the same and find nothing.
    ResourceRegistry::openGroupFile("absent.grp");
    EXPECT_EQ(ResourceRegistry::files.count, 1);
    EXPECT_EQ(ResourceRegistry::getResource(1, "TEXT"), nullptr);

    // A name of 300 characters is refused with a diagnostic and gets no record: the one counted is
    // absent.grp.
    const std::string longName(300, 'n');
    ResourceRegistry::openGroupFile(longName.c_str());
    EXPECT_EQ(ResourceRegistry::files.count, 1);
    EXPECT_TRUE(diagnosed("refused"));
}

TEST_F(RegistryTest, MissingGroupIsRecordedEmpty) {
    ResourceRegistry::loadGroup(77);
    ASSERT_EQ(ResourceRegistry::groups.count, 1);
    // A group found nowhere still gets a record, with an empty group in it, so unload and purge
    // treat it like a loaded one.
    EXPECT_TRUE(ResourceRegistry::groups.head->item->group->isEmpty());
    ResourceRegistry::unloadGroup(77);
    ResourceRegistry::purge();
    EXPECT_EQ(ResourceRegistry::groups.count, 0);
}

TEST_F(RegistryTest, CompletionRunsInsideTheRequestWhenNothingIsToRead) {
    saveGroup("a.grp", fileWithGroup5("a"));
    ResourceRegistry::openGroupFile("a.grp");
    ResourceRegistry::loadGroup(5);
    const QXLinkToFct done(countCompletion);
    // No application exists here to take turns, so the completion must have run before
    // loadResource returned.
    ResourceRegistry::loadResource(2, "TEXT", &done);  // in a loaded group
    EXPECT_EQ(completions, 1);
    ResourceRegistry::loadResource(42, "TEXT", &done);  // nowhere
    EXPECT_EQ(completions, 2);
    ResourceRegistry::loadResource(42, "TEXT", nullptr);
    ResourceRegistry::cancelLoadResource(42, "TEXT");
    EXPECT_EQ(completions, 2);
}

TEST_F(RegistryTest, NativesTakeTheirWordAsNumberOrName) {
    registerResourceNatives();
    saveGroup("n.grp", {{"RGrp", 0, fixgen::groupImage({{"TEXT", 1, text("zero")}})},
                        {"RGrp", 12, fixgen::groupImage({{"TEXT", 1, text("twelve")}})}});
    callNative("UseResourceGroupFile", "N.GRP");
    EXPECT_EQ(ResourceRegistry::files.count, 1);
    callNative("LoadResourceGroup", "abc");  // not a number: group 0
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "zero");
    // 65548 is 65536 + 12, so cutting the number to 16 bits leaves 12. The new record stands at
    // the head of the list and hides group 0, which stays loaded.
    callNative("LoadResourceGroup", "65548");  // low 16 bits: 12
    EXPECT_EQ(ResourceRegistry::groups.head->item->groupId, 12);
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "twelve");
    callNative("UnloadResourceGroup", "12");
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "zero");
    callNative("StartLoadingResourceGroup", "12");
    // Group 12 was purged by the lookup above. The load right behind the start must leave it ready
    // for the next lookup, with no turn in between.
    callNative("LoadResourceGroup", "12");
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "twelve");
    callNative("CloseResourceGroupFile", "n.grp");
    EXPECT_EQ(ResourceRegistry::files.count, 0);
    callNative("LoadResourceGroup", nullptr);  // no word: group 0, exists nowhere now
    EXPECT_TRUE(ResourceRegistry::groups.head->item->group->isEmpty());
    YThread::clearFunctions();
}
