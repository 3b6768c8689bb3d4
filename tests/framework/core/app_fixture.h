// Shared set-up of the application tests: a fresh headless backend and one
// QXApp per test, a recorder of handler calls, and loop helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "framework/core/qxapp.h"
#include "framework/core/qxres.h"
#include "framework/core/qxutil.h"
#include "platform/headless.h"

namespace qxtest {

// A file in the test's temporary folder, removed again at the end; `name`
// is its path in the framework's form (drive C: is the root).
struct TempFile {
    TempFile(const std::string& fileName, const std::vector<uint8_t>& bytes)
        : path(::testing::TempDir() + std::to_string(::getpid()) + "-" + fileName) {
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        name = "C:" + path;
        for (char& c : name)
            if (c == '/') c = '\\';
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string path;
    std::string name;
};

// A resource pack written to a temporary file and opened as a resource
// file; the file is closed before it is removed.
struct PackFile {
    PackFile(const std::string& fileName, const std::vector<uint8_t>& bytes)
        : temp(fileName, bytes), file(new QXResFile(temp.name.c_str())) {}
    ~PackFile() { delete file; }
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    TempFile temp;
    QXResFile* file;
};

// Counts calls of its member `hit`; optionally logs its name, runs a
// function and notes the clock.
struct Recorder {
    Recorder() = default;
    Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}

    void hit() {
        ++calls;
        if (log) log->push_back(name);
        if (onCallWithTime) onCallWithTime->push_back(milliseconds());
        if (onCall) onCall();
    }

    int calls = 0;
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::vector<uint32_t>* onCallWithTime = nullptr;
    std::function<void()> onCall;
};

class AppFixtureBase : public ::testing::Test {
protected:
    void SetUp() override { platform::headless::reset(); }
    void TearDown() override {
        delete app;
        app = nullptr;
        platform::headless::reset();
    }

    void makeApp(int32_t style, const QXRect& rect, const QXColor& color) {
        delete app;
        app = new QXApp(style, &rect, &color);
    }

    void runTurns(int n) {
        for (int i = 0; i < n; ++i) app->turn();
    }

    // Turns until the condition holds (at most `limit` turns).
    void runUntil(const std::function<bool()>& done, int limit = 10000) {
        for (int i = 0; i < limit && !done(); ++i) app->turn();
        ASSERT_TRUE(done()) << "condition not reached in " << limit << " turns";
    }

    QXApp* app = nullptr;
};

class AppFixture : public AppFixtureBase {
protected:
    void SetUp() override {
        AppFixtureBase::SetUp();
        makeApp(kAppStylePopup, getScreenRect(), QXColor(0, 0, 0, -1));
    }
};

}  // namespace qxtest
