// Any bytes as the player file: load, list, sign in, delete and save, with
// the fatal exit recorded instead of ending the run. The files live in a
// folder of the temp folder (TMPDIR) that goes when the run ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dialog.h"
#include "platform/headless.h"
#include "runtime/alerts.h"
#include "runtime/playerdb.h"

namespace {

std::string home;    // the run's own folder in the temp folder
std::string folder;

void removeHome() {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

void setUp() {
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "qxfuzzplayerXXXXXX").string();
    if (ec || !mkdtemp(tmpl.data())) std::abort();
    home = tmpl;
    std::atexit(removeHome);
    folder = home + "/brumelos";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    fatalExit = [](int) {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) setUp();
    const std::string path = folder + "/kolvex.dat";
    std::remove((path + ".bak").c_str());
    PlayerDb::playerFolder();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    auto* db = new PlayerDb;
    char name[kPlayerNameSize];
    std::string first;
    const int32_t listed = db->numPlayers < 0 ? 0 : db->numPlayers > 200 ? 200 : db->numPlayers;
    for (int32_t i = 0; i <= listed; ++i) {
        db->nextEntry(name);
        if (i == 0) first = name;
    }
    db->SetPlayer(first.c_str());
    db->current.numTools[1] = 3;
    db->WriteCurPData();
    db->SetPlayer("Fuzz");
    db->DeletePlayer(first.c_str());
    db->SetPlayer("Outro");
    delete db;
    platform::headless::clearMessageBoxLog();
    platform::dialog::reset();
    return 0;
}
