// Shared set-up of the resource tests: the scratch drive D: of the stream
// tests, also the only search-path folder; diagnostics
// captured; the registry, the script lookup and the reader's test seams
// reset after each test; an optional headless application for poll tasks.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixgen/group_writer.h"
#include "framework/core/drive_fixture.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxpath.h"
#include "framework/core/qxstream.h"
#include "framework/core/qxutil.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "runtime/reader.h"
#include "runtime/registry.h"
#include "runtime/resgroup.h"
#include "runtime/scriptlookup.h"

namespace grouptest {

using fixgen::Bytes;
using fixgen::GroupResource;

inline std::vector<std::string>& diagnostics() {
    static std::vector<std::string> lines;
    return lines;
}
inline void captureDiagnostic(const char* line) { diagnostics().emplace_back(line); }

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Everything a stream delivers, block by block, until fill returns 0.
inline std::string drain(QXIStream* s) {
    std::string out;
    if (!s) return out;
    for (int guard = 0; guard < 100000; ++guard) {
        const int32_t n = s->fill();
        if (n <= 0) break;
        out.append(reinterpret_cast<const char*>(s->readPtr), static_cast<size_t>(n));
    }
    return out;
}

// Reads a stream whole and deletes it; "<null>" for no stream.
inline std::string take(QXIStream* s) {
    if (!s) return "<null>";
    std::string out = drain(s);
    delete s;
    return out;
}

// Holds the reader thread before each read until released; counts reads.
class ReadGate {
public:
    static ReadGate& instance() {
        static ReadGate g;
        return g;
    }
    // Installs the gate closed.
    void install() {
        std::lock_guard<std::mutex> l(m_);
        open_ = false;
        entered_ = 0;
        ReaderThread::beforeServe = [](ReadFileTicket*) { instance().enter(); };
    }
    void release() {
        std::lock_guard<std::mutex> l(m_);
        open_ = true;
        cv_.notify_all();
    }
    void close() {
        std::lock_guard<std::mutex> l(m_);
        open_ = false;
    }
    void waitEntered(int n) {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return entered_ >= n; });
    }
    int entered() {
        std::lock_guard<std::mutex> l(m_);
        return entered_;
    }

private:
    void enter() {
        std::unique_lock<std::mutex> l(m_);
        ++entered_;
        cv_.notify_all();
        cv_.wait(l, [&] { return open_; });
    }
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = true;
    int entered_ = 0;
};

class GroupFixture : public DriveFixture {
protected:
    void SetUp() override {
        platform::headless::reset();
        DriveFixture::SetUp();
        QXPathDirectory::add("D:\\");
        diagnostics().clear();
        setResourceDiagnosticSink(captureDiagnostic);
    }
    void TearDown() override {
        ReadGate::instance().release();  // a held read would stall the close
        ScriptFactory::destroy();
        ResourceRegistry::closeAll();
        ResourceRegistry::purge();
        ReaderThread::beforeServe = nullptr;
        ReaderThread::failNextStart = false;
        ResourceRegistry::openingFileHook = nullptr;
        recordCurrentScriptHook = nullptr;
        setResourceDiagnosticSink(nullptr);
        delete app;
        app = nullptr;
        DriveFixture::TearDown();
        platform::headless::reset();
    }

    void makeApp() {
        const QXRect screen = getScreenRect();
        const QXColor black(0, 0, 0, -1);
        app = new QXApp(kAppStylePopup, &screen, &black);
    }
    void turns(int n) {
        for (int i = 0; i < n; ++i) app->turn();
    }

    // Writes a file under the scratch folder; returns its name on drive D:.
    std::string save(const std::string& name, const Bytes& bytes) const {
        write(name, bytes);
        return "D:\\" + name;
    }
    std::string saveGroup(const std::string& name, const std::vector<GroupResource>& resources,
                          const fixgen::GroupOptions& options = {}) const {
        return save(name, fixgen::groupImage(resources, options));
    }
    bool diagnosed(const std::string& part) const {
        for (const std::string& d : diagnostics())
            if (d.find(part) != std::string::npos) return true;
        return false;
    }

    QXApp* app = nullptr;
};

}  // namespace grouptest
