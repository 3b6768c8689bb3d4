// A scratch root holding the player folder and the cache folder: XDG data,
// cache and config homes point inside it, the settings file is its own, and
// the fatal exit is recorded instead of ending the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fixgen/player_writer.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/ini.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/filecache.h"
#include "runtime/gamemain.h"
#include "runtime/registry.h"
#include "runtime/scriptlookup.h"
#include "runtime/playerdb.h"

// Gives player and cache tests a world of their own: a scratch root behind the XDG homes and the
// settings file, with fatalExit replaced by a recorder. A test can lay down a player file with
// writePlayerFile, run the code, and compare the file read back, a slot of it or the current
// record as bytes. Message boxes, dialogs and exit codes are read from logs that SetUp empties.
// Services, hooks and environment are global to the process, so TearDown takes down each of them
// before the next test.
class PlayerFixture : public ::testing::Test {
protected:
    using Bytes = std::vector<uint8_t>;

    void SetUp() override {
        char tmpl[] = "/tmp/qxplayerXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        for (const char* name : kHomes) {
            const char* v = std::getenv(name);
            // Saved in the order of kHomes, since TearDown matches the two by index. The flag
            // keeps a variable that was not set apart from one set to an empty value.
            savedHomes_.emplace_back(v != nullptr, v ? v : "");
        }
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        // Comes after the homes are changed, so whatever it takes from the environment lies inside
        // the scratch root.
        platform::resetFileSystemDefaults();
        platform::ini::setSettingsFile(root_ + "/zebapps.ini");
        platform::headless::reset();
        platform::dialog::reset();
        platform::failNthFileChange(0);
        exits().clear();
        savedExit_ = fatalExit;
        // fatalExit is a plain function pointer, so the lambda can capture nothing and reaches its
        // list through the static exits(). Unlike a real exit it returns, and the code that called
        // it carries on; tests must expect that.
        fatalExit = [](int code) { exits().push_back(code); };
    }
    void TearDown() override {
        // Deleting null does nothing, so a test that never made a player database needs no special
        // case.
        delete playerDB;
        ScriptFactory::destroy();
        ResourceRegistry::closeAll();
        ResourceRegistry::purge();
        FileCache::destroy();
        // Hooks are global pointers and would otherwise stay set for tests that do not use this
        // fixture.
        recordCurrentScriptHook = nullptr;
        ResourceRegistry::openingFileHook = nullptr;
        dbgSuspendFileCacheHook = nullptr;
        // What installPlayerServices filled, so that later tests of this
        // binary run the main routine without it.
        gameServices.createWorldMem = nullptr;
        gameServices.deleteWorldMem = nullptr;
        gameServices.createPlayerDb = nullptr;
        gameServices.deletePlayerDb = nullptr;
        gameServices.setUpFileCache = nullptr;
        gameServices.fileCacheFolder = nullptr;
        gameServices.cacheFileNow = nullptr;
        gameServices.uncacheFile = nullptr;
        gameServices.destroyFileCache = nullptr;
        platform::failNthFileChange(0);
        fatalExit = savedExit_;
        platform::ini::setSettingsFile("");
        for (size_t i = 0; i < savedHomes_.size(); ++i) {
            // A variable that was not set before is removed again and not left as an empty string,
            // which a program can tell apart.
            if (savedHomes_[i].first) setenv(kHomes[i], savedHomes_[i].second.c_str(), 1);
            else unsetenv(kHomes[i]);
        }
        platform::headless::reset();
        platform::dialog::reset();
        // After everything that might still write there has been destroyed.
        std::filesystem::remove_all(root_);
    }

    static std::vector<int>& exits() {
        // One list for the whole process, which is why SetUp clears it.
        static std::vector<int> codes;
        return codes;
    }

    std::string folder() const { return root_ + "/data/brumelos"; }
    // Must agree with the place the program derives from XDG_DATA_HOME, or written files would go
    // unseen.
    std::string file() const { return folder() + "/kolvex.dat"; }
    void writePlayerFile(const Bytes& bytes) const {
        // The folder does not exist in a fresh root; if it does by now, this call changes nothing.
        // An older file is replaced whole.
        std::filesystem::create_directories(folder());
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes readHost(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as no bytes, so a missing file and an empty one look
        // alike here.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    Bytes stored() const { return readHost(file()); }
    // The current record's bytes.
    static Bytes currentBytes() {
        // The record as it lies in memory, for comparing with a slot of the file. playerDB must
        // exist.
        const auto* p = reinterpret_cast<const uint8_t*>(&playerDB->current);
        return Bytes(p, p + sizeof(PlayerRecord));
    }
    static Bytes slot(const Bytes& image, size_t k) {
        // Records follow an 8-byte header without gaps, so slot 2 starts at 8 + 2 x
        // kPlayerRecordBytes. The range is not checked: the image must reach to the end of slot k.
        const size_t at = 8 + k * fixgen::kPlayerRecordBytes;
        return Bytes(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + fixgen::kPlayerRecordBytes));
    }
    static const std::vector<platform::headless::MessageBoxRecord>& boxes() {
        return platform::headless::messageBoxLog();
    }
    static std::vector<int> dialogsRequested() {
        std::vector<int> n;
        // Kept in the order the dialogs were asked for, so a test can compare the sequence as well
        // as the numbers.
        for (const auto& r : platform::dialog::log()) n.push_back(r.number);
        return n;
    }

    static constexpr const char* kHomes[] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

    std::string root_;
    void (*savedExit_)(int) = nullptr;
    std::vector<std::pair<bool, std::string>> savedHomes_;
};
