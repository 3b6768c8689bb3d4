/*
 * Keeps the players' records in one file, held whole in memory as image_, with a list of trackers
 * that map each name to its record's offset. The constructor loads or creates the file. Signing in
 * copies one record to current, and changes stay there until WriteCurPData stores them. Each
 * change is made on a copy of the image and passed to saveImage, which replaces the file through a
 * temporary one and adopts the copy only on success. PData offers this to scripts, and
 * installPlayerServices connects it to the main routine.
 */
#include "runtime/playerdb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/qxlink.h"
#include "framework/core/qxutil.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/dialogs.h"
#include "runtime/filecache.h"
#include "runtime/gamemain.h"
#include "runtime/registry.h"
#include "runtime/scriptlookup.h"
#include "runtime/settings.h"
#include "runtime/worldmem.h"

PlayerDb* playerDB = nullptr;
void (*playerSignInHook)() = nullptr;

namespace {

// Sorted insert puts a tracker before the first one whose name is not less.
int trackerBefore(PlayerTracker* element, PlayerTracker* added) {
    return std::strncmp(element->name, added->name, kPlayerNameSize) < 0;
}

bool sameName(const char* stored, const char* name) {
    // Bounded by the field size, so a stored name without a closing zero is not read past its
    // field.
    return std::strncmp(stored, name, kPlayerNameSize) == 0;
}

bool isDeletedName(const char* name) { return sameName(name, kDeletedPlayerName); }

// A name stored in a 20-byte field, at most 19 characters.
void copyName(char* out, const char* field) {
    // The scan stops at 19 characters even when the field has no zero, so out needs room for 20
    // bytes.
    size_t n = 0;
    while (n < kPlayerNameSize - 1 && field[n]) ++n;
    std::memcpy(out, field, n);
    out[n] = 0;
}

uint32_t readU32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    // Copied byte by byte because the position may be unaligned; the caller makes sure that four
    // bytes are there.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void writeI32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

std::string hostName(const std::string& windowsPath) {
    const std::string h = platform::hostPath(windowsPath);
    // With no host path the Windows path is used, so a message can still name the file.
    return h.empty() ? windowsPath : h;
}

// Code page 1252 text of a host path for the message box.
std::string boxName(const std::string& windowsPath) {
    std::string out;
    const std::string h = hostName(windowsPath);
    // A path that code page 1252 cannot express is shown as its UTF-8 text instead.
    return platform::utf8ToCp1252(h, &out) ? out : h;
}

// Shows a player-file message: box, stderr and run log.
void showFileMessage(const std::string& text) {
    const int answer = alertBox(text.c_str(), kAlertTaskModal | kAlertOk, "Brumelos");
    // The box takes code page 1252 text, while stderr and the log get UTF-8.
    const std::string utf8 = platform::cp1252ToUtf8(text);
    std::fprintf(stderr, "brumelos: %s\n", utf8.c_str());
    gameLog("message box \"%s\" -> %d", utf8.c_str(), answer);
}

// Requests the dialog, shows what went wrong and ends the run (-1).
void fileFailure(int dialog, const std::string& text) {
    showDialog(dialog);
    showFileMessage(text);
    // Callers still return a failure after this call, so they do not depend on it never coming
    // back.
    fatalExit(-1);
}

std::string cannot(const char* step, const std::string& path) {
    return std::string("N\xe3o foi poss\xedvel ") + step + " o arquivo dos jogadores " + boxName(path) + ".";
}

std::string folderOf(const std::string& windowsPath) {
    const size_t slash = windowsPath.rfind('\\');
    // The closing backslash stays: "C:\a\b" gives "C:\a\", and a path without a backslash gives
    // "".
    return slash == std::string::npos ? std::string() : windowsPath.substr(0, slash + 1);
}

std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute path counts; a relative XDG_DATA_HOME or HOME is passed over, with /tmp as
    // the last resort.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/share";
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths.

std::string PlayerDb::playerFolder() {
    char configured[kSettingWidth];
    platform::ini::readString(kSettingsSection, "PlayerPath", "", configured, kSettingWidth, kSettingsFileName);
    std::string folder = configured;
    if (folder.empty()) folder = platform::windowsPath(dataHome() + "/brumelos");
    if (folder.empty()) return "";
    // The file name is appended directly, so the folder has to end in a separator.
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    // Mode 0700 gives access to the owner alone. A failure returns "", which openFile treats as
    // having no place to save.
    if (!platform::makeFolderPath(folder, 0700)) return "";
    return folder;
}

std::string PlayerDb::playerFilePath(const char* fileName) {
    const std::string folder = playerFolder();
    return folder.empty() ? std::string() : folder + (fileName ? fileName : "");
}

// ---------------------------------------------------------------------------
// Start-up.

PlayerDb::PlayerDb() : trackers(trackerBefore) {
    // Set before openFile, so code that runs during a failure message already finds this object.
    playerDB = this;
    cursor.list = &trackers;
    // A null element makes the first nextEntry start at the head.
    cursor.element = nullptr;
    version = kPlayerFileVersion;
    numPlayers = 0;
    // The empty name marks that nobody is signed in, and WriteCurPData then writes nothing.
    std::memset(&current, 0, sizeof current);
    openFile();
}

PlayerDb::~PlayerDb() {
    // Must come before the list is cleared, because the save looks up the player's offset in
    // trackers.
    WriteCurPData();
    trackers.clear(true);
    if (playerDB == this) playerDB = nullptr;
}

bool PlayerDb::openFile() {
    const std::string folder = playerFolder();
    path_ = folder.empty() ? std::string() : folder + kPlayerFileName;
    if (path_.empty()) {
        broken_ = true;
        const std::string where = platform::windowsPath(dataHome() + "/brumelos/") + kPlayerFileName;
        // The literal is split after \xf4 because "d" and "e" are hex digits and would be read as
        // part of the escape.
        fileFailure(135, cannot("criar", where) + " A pasta n\xe3o p\xf4" "de ser criada.");
        return false;
    }
    // A temporary file left by a save that did not end is never read.
    const std::string temp = path_ + ".tmp";
    if (platform::fileExists(temp)) platform::deleteFile(temp);

    platform::FileStatus st;
    if (!platform::fileStatus(path_, &st)) return createFile();
    if (st.isFolder) {
        broken_ = true;
        fileFailure(135, cannot("ler", path_) + " O nome \xe9 de uma pasta.");
        return false;
    }
    const platform::FileHandle f = platform::openRead(path_);
    std::vector<uint8_t> bytes;
    bool ok = f != platform::kInvalidFile;
    if (ok) {
        const int64_t size = platform::fileSize(f);
        // The limit of 2 GiB keeps every record offset within a tracker's 32 bits.
        ok = size >= 0 && size < (int64_t{1} << 31);
        if (ok) {
            bytes.resize(static_cast<size_t>(size));
            // A short read counts as a failure too, so a partly read file is never used.
            ok = platform::readFile(f, bytes.data(), bytes.size()) == size;
        }
        platform::closeFile(f);
    }
    // The first four bytes hold the version; with fewer there is nothing to judge the file by.
    if (!ok || bytes.size() < 4) {
        broken_ = true;
        fileFailure(136, cannot("ler", path_) + (ok ? " Ele \xe9 curto demais." : ""));
        return false;
    }
    version = readU32(bytes, 0);
    // A file of another version is not converted: it is renamed as a backup and an empty one takes
    // its place.
    if (version != kPlayerFileVersion) {
        showDialog(137);
        std::string backup = path_ + ".bak";
        // Takes the first free name of ".bak", ".bak.1", ".bak.2" and so on, so an earlier backup
        // is not overwritten.
        for (int n = 1; platform::fileExists(backup); ++n) backup = path_ + ".bak." + std::to_string(n);
        // Either step may fail after the file has already moved, so what decides is whether the
        // old path still exists.
        if (!platform::renameFile(path_, backup) || !platform::flushFolder(folderOf(path_))) {
            if (!platform::fileExists(path_)) {
                // Moved all the same: go on as with a missing file.
            } else {
                broken_ = true;
                fileFailure(135, cannot("guardar uma c\xf3pia d", path_));
                return false;
            }
        }
        showFileMessage("O arquivo dos jogadores " + boxName(path_) + " era de outra vers\xe3o (" +
                        std::to_string(version) + "). Ele foi guardado como " + boxName(backup) +
                        " e um arquivo novo foi criado.");
        // Reset only after the message, which prints the number read from the file.
        version = kPlayerFileVersion;
        return createFile();
    }
    image_ = std::move(bytes);
    // Bytes 4 to 7 hold the number of players; a file that ends before them counts as having none.
    if (image_.size() >= 8) std::memcpy(&numPlayers, image_.data() + 4, 4);
    else numPlayers = 0;
    loadTrackers();
    return true;
}

bool PlayerDb::createFile() {
    std::vector<uint8_t> fresh(kPlayerHeaderSize, 0);
    writeI32(fresh, 0, static_cast<int32_t>(kPlayerFileVersion));
    writeI32(fresh, 4, 0);
    // The word "criar" also selects the creation branch in saveImage, where a failure leaves the
    // object broken.
    if (!saveImage(fresh, "criar")) {
        broken_ = true;
        return false;
    }
    numPlayers = 0;
    return true;
}

void PlayerDb::loadTrackers() {
    const char* problem = nullptr;
    if (numPlayers < 0) problem = "o n\xfamero de jogadores \xe9 negativo";
    std::vector<PlayerTracker*> found;
    int32_t live = 0;
    // Slots are read until the header's number of live players is found. Deleted slots get a
    // tracker but are not counted: with two players and the slots A, deleted, B, all three are
    // read. Deleted slots after the last live one get no tracker.
    for (size_t k = 0; !problem && live < numPlayers; ++k) {
        const size_t offset = kPlayerHeaderSize + k * kPlayerRecordSize;
        // Only the name has to fit here, since a deleted slot at the end may be cut short; a live
        // record is checked in full below.
        if (offset + kPlayerNameSize > image_.size()) {
            problem = "o n\xfamero de jogadores \xe9 maior que o de registros";
            break;
        }
        auto* t = new PlayerTracker;
        std::memcpy(t->name, image_.data() + offset, kPlayerNameSize);
        t->offset = static_cast<uint32_t>(offset);
        // Stored before the checks below, so the cleanup also frees the record that shows the
        // problem.
        found.push_back(t);
        if (isDeletedName(t->name)) continue;
        if (offset + kPlayerRecordSize > image_.size()) problem = "um registro termina antes do fim";
        ++live;
    }
    if (problem) {
        // Nothing has entered trackers yet, so a damaged file leaves that list empty.
        for (PlayerTracker* t : found) delete t;
        numPlayers = 0;
        image_.clear();
        // From here on saveImage refuses to write, which keeps the damaged file as it is.
        broken_ = true;
        fileFailure(136, "O arquivo dos jogadores " + boxName(path_) + " est\xe1 danificado (" + problem +
                             "). Ele n\xe3o foi alterado.");
        return;
    }
    for (PlayerTracker* t : found) trackers.addFromHead(t);
}

// ---------------------------------------------------------------------------
// Saving.

bool PlayerDb::saveImage(const std::vector<uint8_t>& next, const char* step) {
    if (broken_) return false;
    // A failed creation leaves nothing to work with and breaks the object. A failed later save
    // keeps the old file and image, so saving can be tried again.
    const bool creating = std::strcmp(step, "criar") == 0;
    const std::string temp = path_ + ".tmp";
    const platform::FileHandle f = platform::openWrite(temp);
    if (f == platform::kInvalidFile) {
        fileFailure(creating ? 135 : 138, cannot(step, path_) + " O arquivo tempor\xe1rio " + boxName(temp) +
                                              " n\xe3o p\xf4" "de ser aberto.");
        return false;
    }
    // The order matters: the data is written and flushed to disk before the rename, so the real
    // path holds either the old file or the whole new one. The first failing step skips those
    // after it.
    const char* failedStep = nullptr;
    if (platform::writeFile(f, next.data(), next.size()) != static_cast<int64_t>(next.size()))
        failedStep = " A escrita falhou.";
    else if (!platform::flushFile(f))
        failedStep = " A escrita no disco falhou.";
    platform::closeFile(f);
    if (!failedStep && !platform::renameFile(temp, path_)) failedStep = " A troca do arquivo falhou.";
    if (failedStep) {
        platform::deleteFile(temp);
        if (creating) broken_ = true;
        fileFailure(creating ? 135 : 139, cannot(step, path_) + failedStep +
                                                  (creating ? "" : " O arquivo anterior foi mantido."));
        return false;
    }
    // The new file is whole in place; a folder that cannot be flushed only
    // leaves the rename to the system's own write-back.
    if (!platform::flushFolder(folderOf(path_))) {
        std::fprintf(stderr, "brumelos: the folder of %s could not be flushed\n", hostName(path_).c_str());
        gameLog("player folder flush failed: %s", hostName(path_).c_str());
    }
    // Adopted only after the rename, so a failed save leaves the image matching the file still on
    // disk.
    image_ = next;
    return true;
}

PlayerTracker* PlayerDb::findTracker(const char* name) const {
    // Given kDeletedPlayerName, this finds a free slot, which is how SetPlayer reuses space.
    return trackers.firstThat([&](PlayerTracker* t) { return sameName(t->name, name); });
}

void PlayerDb::newRecord(const char* name) {
    // The zero fill also ends the name, since the copy below writes at most 19 of its 20 bytes.
    std::memset(&current, 0, sizeof current);
    std::strncpy(current.name, name, kPlayerNameSize - 1);
    std::strcpy(current.scriptName, kNewPlayerScript);
    for (int i = 0; i < kNumGames; ++i) {
        current.puzzleLevel[i] = 1;
        current.practicePuzzleLevel[i] = 1;
    }
    current.characterChoice = 0;
}

// Returns 0 on success and failure alike, so the result tells a caller nothing.
int32_t PlayerDb::SetPlayer(const char* name) {
    const char* n = name ? name : "";
    // The name and its zero must fit the field, so 19 characters is the longest. The deleted
    // marker is refused because it would match a free slot.
    if (!n[0] || std::strlen(n) >= static_cast<size_t>(kPlayerNameSize) || isDeletedName(n)) {
        reportScriptError("SetPlayer: \"%.40s\" cannot be a player name", n);
        return 0;
    }
    if (PlayerTracker* t = findTracker(n)) {
        // Replaces current without saving it, so changes to the previous player must be stored
        // with WriteCurPData first.
        std::memcpy(&current, image_.data() + t->offset, sizeof current);
    } else {
        PlayerTracker* reuse = findTracker(kDeletedPlayerName);
        size_t offset;
        if (reuse) {
            offset = reuse->offset;
        } else {
            // Only whole slots count: with two whole records and part of a third, the new record
            // starts where the partial one did.
            const size_t slots = image_.size() < kPlayerHeaderSize
                                     ? 0
                                     : (image_.size() - kPlayerHeaderSize) / kPlayerRecordSize;
            offset = kPlayerHeaderSize + slots * kPlayerRecordSize;
        }
        // Kept so that a failed save leaves the previous player signed in.
        const PlayerRecord before = current;
        newRecord(n);
        std::vector<uint8_t> next = image_;
        // A new slot also drops a cut piece after the last whole slot.
        if (!reuse || next.size() < offset + kPlayerRecordSize) next.resize(offset + kPlayerRecordSize);
        std::memcpy(next.data() + offset, &current, sizeof current);
        // The count goes out in the same save as the record, so the file never has one without the
        // other.
        writeI32(next, 4, numPlayers + 1);
        if (!saveImage(next, "gravar")) {
            current = before;
            return 0;
        }
        ++numPlayers;
        if (reuse) {
            // The tracker keeps its offset and its place in the list and only changes its name;
            // findTracker does not rely on the order.
            std::memcpy(reuse->name, current.name, kPlayerNameSize);
        } else {
            auto* t = new PlayerTracker;
            std::memcpy(t->name, current.name, kPlayerNameSize);
            t->offset = static_cast<uint32_t>(offset);
            trackers.addFromHead(t);
        }
    }
    // Reached for known and new players, but not after a refused name or a failed save.
    if (playerSignInHook) playerSignInHook();
    return 0;
}

int32_t PlayerDb::DeletePlayer(const char* name) {
    const char* n = name ? name : "";
    // The marker would match a slot that is already free and lower the count once more.
    if (isDeletedName(n)) return 0;
    PlayerTracker* t = findTracker(n);
    if (!t) return 0;
    PlayerRecord cleared;
    std::memset(&cleared, 0, sizeof cleared);
    std::strcpy(cleared.name, kDeletedPlayerName);
    std::vector<uint8_t> next = image_;
    // The slot is overwritten in place, so the offsets of the other players stay valid.
    std::memcpy(next.data() + t->offset, &cleared, sizeof cleared);
    writeI32(next, 4, numPlayers - 1);
    if (!saveImage(next, "gravar")) return 0;
    --numPlayers;
    // The tracker stays in the list under the marker name, ready for SetPlayer to reuse.
    std::memcpy(t->name, cleared.name, kPlayerNameSize);
    // With the marker as its name, current is not written again until the next sign-in.
    current = cleared;
    return 0;
}

// Returns 0 when the record was saved and 1 when there was nobody to save or the save failed.
int32_t PlayerDb::WriteCurPData() {
    if (!current.name[0] || isDeletedName(current.name)) return 1;
    PlayerTracker* t = findTracker(current.name);
    if (!t) return 1;
    // The whole file is rewritten for each save, even when only one record changed.
    std::vector<uint8_t> next = image_;
    std::memcpy(next.data() + t->offset, &current, sizeof current);
    return saveImage(next, "gravar") ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Names, levels and fields.

void PlayerDb::nextEntry(char* out) {
    out[0] = 0;
    if (numPlayers <= 0 || trackers.count == 0) return;
    // The cursor keeps its place between calls and wraps round: with Ana and Bia, repeated calls
    // give Ana, Bia, Ana. No end is signalled, so a caller counts with numPlayers.
    if (!cursor.element) cursor.toHead();
    // Every tracker once at most: a list without live names gives "".
    for (int32_t steps = 0; cursor.element && isDeletedName(cursor.current()->name); ++steps) {
        if (steps > trackers.count) return;
        ++cursor;
        if (!cursor.element) cursor.toHead();
    }
    if (!cursor.element) return;
    copyName(out, cursor.current()->name);
    ++cursor;
}

void PlayerDb::curPlayerName(char* out) { copyName(out, current.name); }

int16_t PlayerDb::getLevel(int game) {
    // An unknown game reads as level 0, below the 1 that new players start with.
    if (game < 0 || game >= kNumGames) return 0;
    return practice ? current.practicePuzzleLevel[game] : current.puzzleLevel[game];
}

void PlayerDb::setLevel(int16_t level, int game) {
    if (game < 0 || game >= kNumGames) return;
    // Practice levels are kept apart, so practising leaves the regular progress alone.
    if (practice) current.practicePuzzleLevel[game] = level;
    else current.puzzleLevel[game] = level;
}

void PlayerDb::setCurScriptName(const char* fileName) {
    if (practice || !fileName) return;
    // A name that does not fit with its zero is ignored, not cut, so the last good script stays
    // recorded.
    if (std::strlen(fileName) >= sizeof current.scriptName) return;
    std::strcpy(current.scriptName, fileName);
}

void PlayerDb::setScriptInt(int i, int16_t value) {
    // An index that is too high is reported to the script, while a negative one is dropped
    // silently.
    if (i >= kMaxScriptInts) {
        reportScriptError("intVariable: index %d is outside 0..%d", i, kMaxScriptInts - 1);
        return;
    }
    if (i < 0) return;
    current.scriptInts[i] = value;
}

int16_t PlayerDb::scriptInt(int i) const {
    if (i < 0 || i >= kMaxScriptInts) return 0;
    return current.scriptInts[i];
}

// ---------------------------------------------------------------------------
// PData.

void PData::getNextEntry(std::intptr_t buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    // Emptied first, so without a database the script reads "".
    out[0] = 0;
    if (playerDB) playerDB->nextEntry(out);
}

void PData::getCurPlayerName(std::intptr_t buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    out[0] = 0;
    if (playerDB) playerDB->curPlayerName(out);
}

void PData::getNumPlayers(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%d", playerDB ? playerDB->numPlayers : 0);
}

void PData::getCurScriptName(std::intptr_t buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    out[0] = 0;
    // copyName limits the result to 19 characters, whatever the length of the script field.
    if (playerDB) copyName(out, playerDB->current.scriptName);
}

void PData::deletePlayer(std::intptr_t) {
    const std::string name = nextArg();
    if (playerDB) playerDB->DeletePlayer(name.c_str());
}

void PData::setPlayer(std::intptr_t) {
    const std::string name = nextArg();
    if (playerDB) playerDB->SetPlayer(name.c_str());
}

void PData::writeCurPData(std::intptr_t) {
    if (playerDB) playerDB->WriteCurPData();
}

void PData::declareMembers() {
    // The four properties share this one set link and differ only in how they are read.
    const QXLinkToObj<PData> ignore(this, &PData::ignoreSet);
    const QXLinkToObj<PData> next(this, &PData::getNextEntry), cur(this, &PData::getCurPlayerName),
        num(this, &PData::getNumPlayers), script(this, &PData::getCurScriptName);
    addDataProperty("nextEntry", &ignore, &next);
    addDataProperty("curPlayerName", &ignore, &cur);
    addDataProperty("numPlayers", &ignore, &num);
    addDataProperty("curScriptName", &ignore, &script);
    const QXLinkToObj<PData> del(this, &PData::deletePlayer), set(this, &PData::setPlayer),
        write(this, &PData::writeCurPData);
    addMethodProperty("DeletePlayer", &del);
    addMethodProperty("SetPlayer", &set);
    addMethodProperty("WriteCurPData", &write);
}

namespace {

QXScriptableObject* makePData() { return new PData; }
QXSR pdataClass("PData", makePData);

}  // namespace

// ---------------------------------------------------------------------------
// The services of this module for the main routine.

namespace {

// The script provider records every scene script the player reaches.
void recordScript(const char* bareName) {
    if (!playerDB || playerDB->practice) return;
    // Repeats the length test of setCurScriptName, so a name it would ignore does not cause a file
    // write either.
    if (!bareName || std::strlen(bareName) >= sizeof playerDB->current.scriptName) return;
    playerDB->setCurScriptName(bareName);
    // Saves the whole current record, so levels and script integers changed since the last save go
    // to disk as well.
    playerDB->WriteCurPData();
}

const char* cacheFolder() {
    FileCache* c = FileCache::existing();
    return c ? c->folder() : nullptr;
}

}  // namespace

void installPlayerServices() {
    gameServices.createWorldMem = [] { new RWorldMem; };
    gameServices.deleteWorldMem = [] { delete gWorldMem; };
    // The pointer is not lost: the constructor stores the object in playerDB, which deletePlayerDb
    // later deletes.
    gameServices.createPlayerDb = [] { new PlayerDb; };
    gameServices.deletePlayerDb = [] { delete playerDB; };
    gameServices.setUpFileCache = [] {
        FileCache::instance();
        registerFileCacheNatives();
    };
    gameServices.fileCacheFolder = cacheFolder;
    gameServices.cacheFileNow = [](const char* name) { FileCache::instance()->cacheFileNow(name); };
    gameServices.uncacheFile = [](const char* name) { FileCache::instance()->uncacheFile(name); };
    gameServices.destroyFileCache = FileCache::destroy;
    recordCurrentScriptHook = recordScript;
    ResourceRegistry::openingFileHook = [](const char* name) { FileCache::instance()->forgetIfCopying(name); };
    dbgSuspendFileCacheHook = [] { FileCache::instance()->suspend(); };
}
