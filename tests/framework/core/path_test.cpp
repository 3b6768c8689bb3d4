/*
 * Checks how a file name is resolved against an ordered list of folders. The first folder that
 * holds the name wins, and if no earlier one does, the last folder is the answer without being
 * tested. The list is global, so the fixture empties it before and after each test. The folders
 * really exist on the host and are passed in under Windows-style names.
 */
#include "framework/core/qxpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/core/qxstartup.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// The array returned by findFile belongs to the caller, hence the unique_ptr. Null becomes a
// visible text, so it can be told from an empty result.
std::string found(const char* name) {
    std::unique_ptr<char[]> p(QXPathDirectory::findFile(name));
    return p ? std::string(p.get()) : std::string("<null>");
}

// Three folders A, B, C in a fresh host folder, named Windows-style.
class PathTest : public ::testing::Test {
protected:
    fs::path root;
    std::string a, b, c;  // Windows-style, without trailing backslash

    void SetUp() override {
        QXPathDirectory::removeAll();
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char tmpl[] = "/tmp/qxpath_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        for (const char* d : {"A", "B", "C", "C/Data"}) fs::create_directories(root / d);
        a = platform::windowsPath((root / "A").string());
        b = platform::windowsPath((root / "B").string());
        c = platform::windowsPath((root / "C").string());
        ASSERT_FALSE(a.empty());
    }
    void TearDown() override {
        QXPathDirectory::removeAll();
        fs::remove_all(root);
    }
    void touch(const char* folder, const char* name) { std::ofstream(root / folder / name) << "x"; }
    void addAll() {
        QXPathDirectory::add(a.c_str());
        QXPathDirectory::add(b.c_str());
        // Only C is added with a trailing backslash; results must have exactly one separator
        // either way.
        QXPathDirectory::add((c + "\\").c_str());
    }
};

// The same folder given twice stays in twice, while empty and null names are ignored.
TEST_F(PathTest, AddAppendsBackslashAndKeepsDuplicates) {
    QXPathDirectory::add("D:\\Assets");
    QXPathDirectory::add("D:\\Assets\\");
    QXPathDirectory::add("");
    QXPathDirectory::add(nullptr);
    ASSERT_EQ(searchPath.count, 2);
    EXPECT_EQ(searchPath.head->item->name, "D:\\Assets\\");
    EXPECT_EQ(searchPath.tail->item->name, "D:\\Assets\\");
}

TEST_F(PathTest, FirstFolderHoldingTheFileWins) {
    touch("A", "both.grp");
    touch("C", "both.grp");
    touch("B", "onlyb.grp");
    touch("C", "onlyc.grp");
    addAll();
    struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"both.grp", a + "\\both.grp"},
        {"onlyb.grp", b + "\\onlyb.grp"},
        {"onlyc.grp", c + "\\onlyc.grp"},
        {"nowhere.grp", c + "\\nowhere.grp"},  // the last folder, untested
        {"Data", c + "\\Data"},                // a folder entry counts as well
        {"Data\\x.grp", c + "\\Data\\x.grp"},
    };
    for (const auto& t : cases) EXPECT_EQ(found(t.name), t.expected) << t.name;
}

TEST_F(PathTest, InnerFoldersAreLookedUpBelowEachFolder) {
    fs::create_directories(root / "A" / "Data");
    touch("A/Data", "x.grp");
    addAll();
    EXPECT_EQ(found("Data\\x.grp"), a + "\\Data\\x.grp");
}

// With one folder there is nothing to choose, so the name is joined to it whether or not the file
// exists.
TEST_F(PathTest, SingleFolderIsAlwaysTheAnswer) {
    touch("B", "here.grp");
    QXPathDirectory::add(b.c_str());
    EXPECT_EQ(found("here.grp"), b + "\\here.grp");
    EXPECT_EQ(found("absent.grp"), b + "\\absent.grp");
}

// A leading backslash or a drive letter, even without a backslash as in D:intro.smk, bypasses the
// folders and returns the name unchanged. Empty and null names give null.
TEST_F(PathTest, AbsoluteAndEmptyNames) {
    addAll();
    EXPECT_EQ(found("\\movies\\intro.smk"), "\\movies\\intro.smk");
    EXPECT_EQ(found("D:intro.smk"), "D:intro.smk");
    EXPECT_EQ(found("C:\\x\\y.grp"), "C:\\x\\y.grp");
    EXPECT_EQ(found(""), "<null>");
    EXPECT_EQ(found(nullptr), "<null>");
}

TEST_F(PathTest, EmptyPathGivesTheBareName) {
    EXPECT_EQ(found("font.dll"), "font.dll");
    EXPECT_EQ(found("x"), "x");
}

TEST_F(PathTest, ShutDownStepIsRegisteredAndEmptiesThePath) {
    const QXAppInitTerm* rec = nullptr;
    for (const QXAppInitTerm* r = startupListHead(); r; r = r->next)
        if (r->term == &QXPathDirectory::removeAll) rec = r;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->init, nullptr);
    EXPECT_EQ(rec->rank, kStartupSearchPath);
    addAll();
    rec->term();
    EXPECT_EQ(searchPath.count, 0);
    EXPECT_EQ(found("font.dll"), "font.dll");
}

}  // namespace
