#include "e2e/disc_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "e2e/process.h"
#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace e2e {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string withoutSoundLines(const std::string& log) {
    std::istringstream in(log);
    std::string out;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("sound ", 0) != 0) out += l + "\n";
    return out;
}

std::string boardDrag(int32_t at, int32_t piece, int32_t basket) {
    const int32_t fromX = 230 + 140 * (piece - 1), toX = 235 + 140 * (basket - 1);
    std::ostringstream out;
    out << at << " down " << fromX << " 390\n"
        << at + 100 << " move " << (fromX + toX) / 2 << " 300\n"
        << at + 200 << " move " << toX << " 190\n"
        << at + 300 << " up " << toX << " 190\n";
    return out.str();
}

fs::path sampleScripts() {
    return fs::path(BRUMELOS_SOURCE_DIR) / "tools" / "make-sample-disc" / "data";
}

fs::path makeScratchRoot() {
    char tmpl[] = "/tmp/qxdiscXXXXXX";
    return mkdtemp(tmpl) ? fs::path(tmpl) : fs::path();
}

fs::path copyScripts(const fs::path& to, const std::vector<std::string>& names) {
    const fs::path own = sampleScripts();
    fs::create_directories(to);
    if (names.empty()) {
        for (const auto& e : fs::directory_iterator(own)) fs::copy_file(e.path(), to / e.path().filename());
    } else {
        for (const std::string& name : names) fs::copy_file(own / name, to / name);
    }
    return to;
}

void writeFirstScript(const fs::path& dir, const std::string& text) {
    std::ofstream(dir / "WS401.mps", std::ios::trunc | std::ios::binary) << text;
}

bool writeDisc(const fs::path& root, const fs::path& scripts, std::string* error) {
    return sampledisc::writeSampleDisc((root / "disc").string(), scripts.string(), error);
}

std::vector<std::string> discArgs(const fs::path& root, const std::string& settings) {
    return {"--settings", settings.empty() ? (root / "disc" / "zebapps.ini").string() : settings,
            "--drive",    "D=" + (root / "disc" / "cd").string(),
            "--drive",    "E=" + (root / "disc" / "install").string()};
}

std::vector<std::string> runArgs(const fs::path& root, std::vector<std::string> lead, const std::string& settings) {
    for (std::string& a : discArgs(root, settings)) lead.push_back(std::move(a));
    lead.push_back("--log");
    lead.push_back((root / "run.log").string());
    return lead;
}

void DiscTest::SetUp() {
    root = makeScratchRoot();
    ASSERT_FALSE(root.empty());
    platform::startBackend(platform::BackendKind::Headless);
}

void DiscTest::TearDown() {
    platform::stopBackend();
    if (!root.empty()) fs::remove_all(root);
}

PlayerRecord firstPlayerRecord(const fs::path& playerFile) {
    const std::string file = readFile(playerFile);
    PlayerRecord r{};
    if (file.size() >= size_t(kPlayerHeaderSize + kPlayerRecordSize))
        std::memcpy(&r, file.data() + kPlayerHeaderSize, sizeof r);
    return r;
}

bool writeFirstPlayerRecord(const fs::path& playerFile, const PlayerRecord& r) {
    std::string file = readFile(playerFile);
    if (file.size() < size_t(kPlayerHeaderSize + kPlayerRecordSize)) return false;
    std::memcpy(file.data() + kPlayerHeaderSize, &r, sizeof r);
    std::ofstream(playerFile, std::ios::binary | std::ios::trunc) << file;
    return true;
}

std::string drag(uint32_t t, int x0, int y0, int x1, int y1) {
    std::string out = std::to_string(t) + " down " + std::to_string(x0) + " " + std::to_string(y0) + "\n";
    for (int k = 1; k <= 4; ++k)
        out += std::to_string(t + 50 * k) + " move " + std::to_string(x0 + (x1 - x0) * k / 4) + " " +
               std::to_string(y0 + (y1 - y0) * k / 4) + "\n";
    return out + std::to_string(t + 250) + " up " + std::to_string(x1) + " " + std::to_string(y1) + "\n";
}

std::vector<int> loggedSoundIds(const std::string& log) {
    std::vector<int> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("sound ", 0) == 0) out.push_back(std::atoi(line.c_str() + 6));
    return out;
}

bool heardInOrder(const std::string& log, const std::vector<int>& ids) {
    const std::vector<int> all = loggedSoundIds(log);
    auto at = all.begin();
    for (int id : ids) {
        at = std::find(at, all.end(), id);
        if (at == all.end()) return false;
        ++at;
    }
    return true;
}

void DiscTest::makeDiscFrom(const fs::path& scripts) {
    std::string error;
    ASSERT_TRUE(writeDisc(root, scripts, &error)) << error;
}

void DiscTest::makeDiscWithFirst(const std::string& first, const fs::path& dir) {
    writeFirstScript(copyScripts(dir), first);
    makeDiscFrom(dir);
}

void DiscTest::writeEvents(const std::string& text) const { std::ofstream(root / "events.txt") << text; }

std::vector<std::string> DiscTest::headlessArgs(const std::string& settings) const {
    return runArgs(root, {"--headless"}, settings);
}

void DiscTest::addScreenshots(std::vector<std::string>& args, const std::vector<uint32_t>& times) const {
    for (uint32_t t : times) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(t) + ":" + shot(t));
    }
}

int DiscTest::runGame(const std::vector<std::string>& args, const std::vector<std::string>& env, int waitMs) {
    Process p;
    EXPECT_TRUE(p.start(BRUMELOS_BIN, args, env));
    int code = -1;
    EXPECT_TRUE(p.wait(waitMs, &code)) << p.output();
    output = p.output();
    return code;
}

}  // namespace e2e
