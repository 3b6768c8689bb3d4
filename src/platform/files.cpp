/*
 * Turns Windows-style paths in code page 1252 into host paths through a table of 26 drive roots,
 * and runs POSIX file and folder calls on the result; page memory and sector sizes sit beside it.
 * A path is first parsed into a drive and cleaned parts under the state lock, then its parts are
 * matched against the disk without regard to case once the lock is released. Helpers ending in
 * Locked leave locking to their caller. The mutex is not recursive, so a function holding it must
 * not call a public function that takes it. Writes, flushes and renames also pass one shared
 * change counter, which can make a chosen one fail.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace platform {
namespace {

// ---- code page 1252 <-> UTF-8 ---------------------------------------------

// Code points of 0x80-0x9F; the five unassigned bytes keep their C1 values so
// every byte survives a round trip.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80-0x9F a byte equals its code point, so only 32 values need the table: 0x80 gives
// 0x20AC, 0xE9 stays 0xE9.
char32_t cp1252ToCode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
    return c;
}

// -1 when the code point has no byte in code page 1252.
int codeToCp1252(char32_t cp) {
    // 0x80-0x9F is left out of the direct ranges because those values must be looked up: 0x81 is
    // found at index 1 and returns 0x81, while 0x80 is not in the table and gives -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

// The size of the code point picks the length; 0x20AC takes the three-byte branch and becomes E2
// 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; a malformed byte decodes as itself
// offset into a private range so it never equals a real character.
char32_t nextUtf8(const std::string& s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The bounds test comes first, so a sequence cut off by the end of the string falls through to
    // the malformed case instead of reading past it.
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto at = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b < 0x80) {
        ++i;
        return b;
    }
    if ((b & 0xE0) == 0xC0 && cont(1)) {
        char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | at(1);
        i += 2;
        return cp;
    }
    if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        char32_t cp = (static_cast<char32_t>(b & 0x0F) << 12) | (at(1) << 6) | at(2);
        i += 3;
        return cp;
    }
    if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        char32_t cp = (static_cast<char32_t>(b & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        i += 4;
        return cp;
    }
    // Only the one bad byte is consumed, so decoding resumes at the next byte. The result lies in
    // 0xDC80-0xDCFF, which codeToCp1252 rejects; a malformed host name therefore stays as it is in
    // hostNameToCp1252.
    ++i;
    return 0xDC00 + b;
}

// Host names that cannot be written in code page 1252 are kept as they are.
std::string hostNameToCp1252(const std::string& s) {
    std::string out;
    return utf8ToCp1252(s, &out) ? out : s;
}

// Lowers just the letters that code page 1252 holds; others compare exactly. 0xD7 is the
// multiplication sign and has no lower case, and 0x0178 pairs with 0xFF instead of its neighbour.
char32_t foldCase(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    if (cp == 0x0160 || cp == 0x0152 || cp == 0x017D) return cp + 1;
    if (cp == 0x0178) return 0xFF;
    return cp;
}

std::u32string foldedUtf8(const std::string& s) {
    std::u32string out;
    // The loop has no step of its own because nextUtf8 moves i forward by at least one byte.
    for (size_t i = 0; i < s.size();) out += foldCase(nextUtf8(s, i));
    return out;
}

std::u32string foldedCp1252(const std::string& s) {
    std::u32string out;
    for (char c : s) out += foldCase(cp1252ToCode(static_cast<unsigned char>(c)));
    return out;
}

// ---- module state ---------------------------------------------------------

struct State {
    // Guards the fields below; hold it for every read or write of them.
    std::mutex lock;
    // Host folder of each letter, A at index 0; an empty string means the drive does not exist.
    std::array<std::string, 26> roots;
    std::array<uint32_t, 26> sectors;
    std::string current;  // Windows-style; empty until first asked
    std::string temp;     // Windows-style with trailing backslash; empty = default

    State() { resetLocked(); }
    // Leaves C: on the host root and the other 25 letters unmapped. The constructor may call it
    // without the lock because nobody else can see the object yet.
    void resetLocked() {
        for (auto& r : roots) r.clear();
        roots['C' - 'A'].assign(1, '/');
        sectors.fill(kDefaultSectorSize);
        current.clear();
        temp.clear();
    }
};

State& state() {
    static State s;
    return s;
}

// Gives 0-25 in either case and -1 for a non-letter, so test the result before indexing with it.
int driveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

bool isSep(char c) { return c == '\\' || c == '/'; }

std::string hostCwd() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "/";
    return buf;
}

// Chooses the drive with the longest root containing the host path. With C: on "/" and D: on
// "/data/game", "/data/game/a.txt" gives "D:\a.txt" and "/data/b" gives "C:\data\b". When two
// letters share a root the earlier one wins, and a path under no root gives an empty string.
std::string windowsPathLocked(State& st, const std::string& hostIn) {
    std::string host = hostIn.empty() || hostIn[0] != '/' ? hostCwd() + "/" + hostIn : hostIn;
    int best = -1;
    size_t bestLen = 0;
    for (int i = 0; i < 26; ++i) {
        std::string root = st.roots[i];
        if (root.empty()) continue;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        // The character after the root has to be '/', otherwise a root "/data/game" would also
        // claim "/data/games".
        const bool match = root == "/" || host == root ||
                           (host.compare(0, root.size(), root) == 0 && host.size() > root.size() &&
                            host[root.size()] == '/');
        if (match && (best < 0 || root.size() > bestLen)) {
            best = i;
            bestLen = root.size();
        }
    }
    if (best < 0) return std::string();
    // The root "/" costs one character. After a longer root the rest still begins with '/', whose
    // empty component flush drops.
    std::string rest = bestLen == 1 ? host.substr(1) : host.substr(bestLen);
    std::string out;
    out += static_cast<char>('A' + best);
    out += ":\\";
    std::string comp;
    bool first = true;
    auto flush = [&] {
        if (comp.empty() || comp == ".") {
            comp.clear();
            return;
        }
        if (!first) out += '\\';
        out += hostNameToCp1252(comp);
        first = false;
        comp.clear();
    };
    for (char c : rest) {
        if (c == '/')
            flush();
        else
            comp += c;
    }
    flush();
    return out;
}

// Derived from the host's working folder on first use and then kept until a drive root changes,
// the state is reset or setCurrentFolder replaces it. The "C:\" fallback ensures that parseLocked
// finds a drive letter at the front.
std::string currentLocked(State& st) {
    if (st.current.empty()) {
        st.current = windowsPathLocked(st, hostCwd());
        if (st.current.empty()) st.current = "C:\\";
    }
    return st.current;
}

struct Parsed {
    bool unc = false;  // "\\server\share\...": no drive, never mapped
    // After a successful parse this is a valid index unless unc is set.
    int drive = -1;
    std::vector<std::string> parts;  // code page 1252
    bool trailing = false;
};

// Appends components while resolving "." and "..". A ".." with nothing left to remove is ignored,
// so "a\..\..\b" becomes "b" and a path cannot climb above its drive root.
void pushParts(const std::string& s, size_t from, std::vector<std::string>& parts) {
    std::string comp;
    auto flush = [&] {
        if (comp == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!comp.empty() && comp != ".") {
            parts.push_back(comp);
        }
        comp.clear();
    };
    for (size_t i = from; i < s.size(); ++i) {
        if (isSep(s[i]))
            flush();
        else
            comp += s[i];
    }
    flush();
}

// Fails only on a null or empty path. After a drive letter the parts count from that drive's root,
// so "D:save" and "D:\save" parse alike.
bool parseLocked(State& st, const char* path, Parsed& out) {
    if (!path || !*path) return false;
    const std::string p(path);
    if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
        out.unc = true;
        pushParts(p, 2, out.parts);
    } else if (p.size() >= 2 && p[1] == ':' && driveIndex(p[0]) >= 0) {
        out.drive = driveIndex(p[0]);
        pushParts(p, 2, out.parts);
    } else {
        const std::string cur = currentLocked(st);
        out.drive = driveIndex(cur[0]);
        // A leading separator keeps the current drive but starts at its root. With "C:\game"
        // current, "x.dat" gives the parts game and x.dat, while "\x.dat" gives x.dat alone.
        if (!isSep(p[0])) pushParts(cur, 2, out.parts);
        pushParts(p, 0, out.parts);
    }
    // Not set when no parts remain, because formatWindows already ends a bare drive in a backslash
    // and would otherwise write two.
    out.trailing = isSep(p.back()) && !out.parts.empty();
    return true;
}

std::string formatWindows(const Parsed& p) {
    std::string out;
    if (p.unc) {
        out = "\\\\";
    } else {
        out += static_cast<char>('A' + p.drive);
        out += ":\\";
    }
    for (size_t i = 0; i < p.parts.size(); ++i) {
        if (i) out += '\\';
        out += p.parts[i];
    }
    if (p.trailing) out += '\\';
    return out;
}

// stat follows links, so a link whose target is gone counts as absent.
bool hostExists(const std::string& h) {
    struct stat sb;
    return ::stat(h.c_str(), &sb) == 0;
}

std::string joinHost(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The entry of `dir` matching `name` case-insensitively; the smallest such
// name when there are several, so the choice does not depend on folder order.
bool findFolded(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    const std::u32string want = foldedUtf8(name);
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // `found` doubles as the smallest match so far, and its content counts only once `any` is
        // set.
        if (foldedUtf8(n) == want && (!any || n < found)) {
            found = n;
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

// Walks down from the root, trying each part as spelled first and scanning the folder only when
// that fails. With "/data" as root and "Save" on disk, "SAVE\NEW.DAT" gives "/data/Save/NEW.DAT":
// the missing part keeps its spelling, so files yet to be created get a path too.
std::string hostFromParsed(const Parsed& p, const std::string& root) {
    std::string cur = root;
    while (cur.size() > 1 && cur.back() == '/') cur.pop_back();
    bool matching = true;
    for (const std::string& part : p.parts) {
        const std::string name = cp1252ToUtf8(part);
        std::string candidate = joinHost(cur, name);
        if (matching && !hostExists(candidate)) {
            std::string found;
            if (findFolded(cur, name, found))
                candidate = joinHost(cur, found);
            else
                matching = false;  // nothing below a missing folder can match
        }
        cur = candidate;
    }
    // The slash is carried over because openWrite and openReadWrite use it to refuse folder names.
    if (p.trailing) cur += '/';
    return cur;
}

// Both strings must be folded already, since characters are compared exactly.
bool wildMatch(const std::u32string& pat, size_t pi, const std::u32string& s, size_t si) {
    // Iterative star matching with one backtrack point.
    size_t starP = std::u32string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < pat.size() && (pat[pi] == U'?' || pat[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < pat.size() && pat[pi] == U'*') {
            starP = pi++;
            starS = si;
        } else if (starP != std::u32string::npos) {
            // On a mismatch the latest star swallows one more character and matching restarts
            // behind it. For "*.dat" against "a.b.dat", the first dot matches but 'd' fails on
            // 'b', so the star grows until the second dot fits.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < pat.size() && pat[pi] == U'*') ++pi;
    // Pattern characters left after trailing stars mean the name was too short.
    return pi == pat.size();
}

// Number of the change that fails, counted from 1; 0 turns the switch off.
std::atomic<int64_t> faultAt{0};
std::atomic<int64_t> changesCounted{0};

// Counts one change; true when the switch makes this one fail.
bool injectedFault() {
    // Counting goes on even with the switch off. Equality makes exactly one change fail and lets
    // later ones through, and EIO makes it look like a device error.
    const int64_t n = ++changesCounted;
    if (faultAt.load() > 0 && n == faultAt.load()) {
        errno = EIO;
        return true;
    }
    return false;
}

// Trailing slashes are cut because lstat on "link/" would follow the link, and
// privateFolderProblem has to see the link itself. A lone "/" is kept.
std::string hostFolderPath(const char* path) {
    std::string h = hostPath(path);
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    return h;
}

}  // namespace

std::string cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) appendUtf8(out, cp1252ToCode(static_cast<unsigned char>(c)));
    return out;
}

// All or nothing: one character without a byte returns false and leaves *out untouched. A null
// `out` just tests the text.
bool utf8ToCp1252(const std::string& text, std::string* out) {
    std::string r;
    for (size_t i = 0; i < text.size();) {
        const int b = codeToCp1252(nextUtf8(text, i));
        if (b < 0) return false;
        r += static_cast<char>(b);
    }
    if (out) *out = std::move(r);
    return true;
}

// ---- drive table and translation -------------------------------------------

bool setDriveRoot(char letter, const std::string& hostFolder) {
    const int i = driveIndex(letter);
    if (i < 0) return false;
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    // An empty host folder unmaps the drive. The current folder is dropped with any root change,
    // even one set through setCurrentFolder, and is derived again when next needed.
    st.roots[i] = hostFolder;
    st.current.clear();
    return true;
}

std::string driveRoot(char letter) {
    const int i = driveIndex(letter);
    if (i < 0) return std::string();
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    return st.roots[i];
}

void resetFileSystemDefaults() {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    st.resetLocked();
}

// Works on the text alone: the file need not exist and the drive needs no root.
std::string fullPath(const char* path) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    Parsed p;
    if (!parseLocked(st, path, p)) return std::string();
    return formatWindows(p);
}

std::string hostPath(const char* path) {
    Parsed p;
    std::string root;
    {
        // The lock covers just the parse and a copy of the root, so the folder scans in
        // hostFromParsed run without holding up other threads.
        State& st = state();
        std::lock_guard<std::mutex> g(st.lock);
        if (!parseLocked(st, path, p) || p.unc) return std::string();
        root = st.roots[p.drive];
    }
    if (root.empty()) return std::string();
    return hostFromParsed(p, root);
}

std::string windowsPath(const std::string& host) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    return windowsPathLocked(st, host);
}

std::string currentFolder() {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    return currentLocked(st);
}

bool setCurrentFolder(const char* path) {
    // fileStatus and fullPath each take the state lock, so it is taken here only after both are
    // done; holding it earlier would deadlock. The host process's own working folder does not
    // change.
    FileStatus fs;
    if (!fileStatus(path, &fs) || !fs.isFolder) return false;
    std::string full = fullPath(path);
    // Sizes up to 3 are left alone so that "C:\" keeps its backslash, while "C:\game\" becomes
    // "C:\game".
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    st.current = full;
    return true;
}

// ---- status and files ------------------------------------------------------

bool fileStatus(const char* path, FileStatus* status) {
    if (status) *status = FileStatus();
    const std::string h = hostPath(path);
    if (h.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat sb;
    if (::stat(h.c_str(), &sb) != 0) return false;
    if (status) {
        status->exists = true;
        status->isFolder = S_ISDIR(sb.st_mode);
        status->size = status->isFolder ? 0 : static_cast<int64_t>(sb.st_size);
    }
    return true;
}

int openRegularHost(const std::string& host, int flags) {
    // Non-blocking, so that a named pipe without a writer does not hold the
    // open; anything but a regular file (pipe, device, socket) is refused.
    int fd;
    do {
        fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat sb {};
    // Tests the open descriptor and not the path, so the file checked is the very file that will
    // be read.
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        const bool folder = S_ISDIR(sb.st_mode);
        ::close(fd);
        if (!folder) std::fprintf(stderr, "brumelos: %s is not a regular file; not read\n", host.c_str());
        // Set after close and fprintf, which may change errno. readWholeHostFile depends on EINVAL
        // here to report NotRegular; a folder's EISDIR ends up as Missing.
        errno = folder ? EISDIR : EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Only Ok means that `out` holds the whole file; after Failed it may hold the blocks read before
// the error.
ReadWhole readWholeHostFile(const std::string& host, size_t limit, std::string& out) {
    out.clear();
    const int fd = openRegularHost(host);
    if (fd < 0) return errno == EINVAL ? ReadWhole::NotRegular : ReadWhole::Missing;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ReadWhole::Failed;
        }
        if (n == 0) break;
        // Checked before appending, so `out` never grows beyond the limit; a file of exactly
        // `limit` bytes still passes.
        if (out.size() + static_cast<size_t>(n) > limit) {
            ::close(fd);
            out.clear();
            return ReadWhole::TooLarge;
        }
        out.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadWhole::Ok;
}

FileHandle openRead(const char* path, bool sequential) {
    const std::string h = hostPath(path);
    if (h.empty()) return kInvalidFile;
    const int fd = openRegularHost(h);
    if (fd < 0) return kInvalidFile;
    // Merely a read-ahead hint to the kernel, so its result is ignored.
    if (sequential) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

int createRegularHost(const std::string& host, int access) {
    // The entry is removed, never what a link there points to; the new file
    // is made only where nothing stands, so a link put in its place between
    // the two fails the open instead of redirecting it.
    if (::unlink(host.c_str()) != 0 && errno != ENOENT) return -1;
    int fd;
    do {
        // An existing file is replaced rather than truncated: a descriptor already open on the old
        // one keeps the old contents.
        fd = ::open(host.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

FileHandle openWrite(const char* path) {
    const std::string h = hostPath(path);
    // The slash test must come before createRegularHost, which starts by unlinking.
    if (h.empty() || h.back() == '/') return kInvalidFile;
    const int fd = createRegularHost(h, O_WRONLY);
    return fd < 0 ? kInvalidFile : fd;
}

FileHandle openReadWrite(const char* path, bool create) {
    const std::string h = hostPath(path);
    if (h.empty() || h.back() == '/') {
        errno = h.empty() ? ENOENT : EISDIR;
        return kInvalidFile;
    }
    // Without `create` the file must already exist and be regular, and its contents are kept.
    const int fd = create ? createRegularHost(h, O_RDWR) : openRegularHost(h, O_RDWR);
    return fd < 0 ? kInvalidFile : fd;
}

void closeFile(FileHandle file) {
    if (file >= 0) ::close(file);
}

// Repeats short reads until `count` bytes or the end of the file, so a result below `count` means
// the end was reached. An error returns -1 even if some bytes had already arrived.
int64_t readFile(FileHandle file, void* data, size_t count) {
    if (file < 0 || (!data && count)) return -1;
    auto* p = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(file, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t writeFile(FileHandle file, const void* data, size_t count) {
    if (file < 0 || (!data && count)) return -1;
    // One call counts as one change however many writes it takes, and an injected failure strikes
    // before any byte is written.
    if (injectedFault()) return -1;
    const auto* p = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(file, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool seekFile(FileHandle file, int64_t offset) {
    if (file < 0 || offset < 0) return false;
    return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

// Uses fstat, so the read and write position stays where it is.
int64_t fileSize(FileHandle file) {
    struct stat sb;
    if (file < 0 || ::fstat(file, &sb) != 0) return -1;
    return static_cast<int64_t>(sb.st_size);
}

bool deleteFile(const char* path) {
    const std::string h = hostPath(path);
    if (h.empty()) return false;
    struct stat sb;
    // lstat looks at the entry itself: a link is removed without touching its target, and a folder
    // is refused. deleteRegularFile refuses links as well.
    if (::lstat(h.c_str(), &sb) != 0 || S_ISDIR(sb.st_mode)) return false;
    return ::unlink(h.c_str()) == 0;
}

// An existing target is replaced in one step. The target name is matched like any other path, so
// with "Save.dat" on disk a rename to "SAVE.DAT" replaces "Save.dat" and keeps that spelling.
// Unmapped paths return before the change is counted.
bool renameFile(const char* from, const char* to) {
    const std::string a = hostPath(from), b = hostPath(to);
    if (a.empty() || b.empty() || injectedFault()) return false;
    return ::rename(a.c_str(), b.c_str()) == 0;
}

bool flushFile(FileHandle file) {
    if (file < 0 || injectedFault()) return false;
    int r;
    do {
        r = ::fsync(file);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

// Syncing a file does not ensure that its folder entry reaches the disk; this syncs the folder,
// which makes a preceding create or rename in it durable.
bool flushFolder(const char* path) {
    const std::string h = hostFolderPath(path);
    if (h.empty() || injectedFault()) return false;
    const int fd = ::open(h.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    ::close(fd);
    return r == 0;
}

bool deleteRegularFile(const char* path) {
    const std::string h = hostPath(path);
    if (h.empty()) return false;
    struct stat sb;
    if (::lstat(h.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return false;
    return ::unlink(h.c_str()) == 0;
}

// Restarts the count, so n is relative to this call: with 3, a write and a flush pass, the rename
// after them fails and later changes pass.
void failNthFileChange(int64_t n) {
    changesCounted = 0;
    faultAt = n > 0 ? n : 0;
}

int64_t fileChangesCounted() { return changesCounted.load(); }

// ---- folders ---------------------------------------------------------------

bool makeFolder(const char* path) {
    std::string h = hostPath(path);
    if (h.empty()) return false;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (::mkdir(h.c_str(), 0755) == 0) return true;
    struct stat sb;
    // An existing entry counts as success only if it is a folder. Missing parents are not made
    // here; makeFolderPath does that.
    return errno == EEXIST && ::stat(h.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

bool removeFolder(const char* path) {
    std::string h = hostPath(path);
    if (h.empty()) return false;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    return ::rmdir(h.c_str()) == 0;
}

bool emptyFolder(const char* path) {
    std::string h = hostPath(path);
    if (h.empty()) return false;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    // Names are gathered before anything is deleted, because changing a folder while readdir walks
    // it can leave entries out.
    std::vector<std::string> names;
    DIR* d = ::opendir(h.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
    bool all = true;
    for (const std::string& name : names) {
        // remove_all takes a link itself, never what it points to.
        std::error_code ec;
        std::filesystem::remove_all(joinHost(h, name), ec);
        // One failure does not stop the rest; the result only tells whether everything went. The
        // folder itself stays.
        if (ec) all = false;
    }
    return all;
}

bool makeFolderPath(const char* path, unsigned mode) {
    const std::string h = hostFolderPath(path);
    if (h.empty() || h[0] != '/') return false;
    // Runs up to and including h.size() so that the last level is made too: "/a/b" creates "/a" at
    // 2 and "/a/b" at 4. Levels that already exist keep their mode.
    for (size_t at = 1; at <= h.size(); ++at) {
        if (at < h.size() && h[at] != '/') continue;
        const std::string part = h.substr(0, at);
        if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    struct stat sb;
    // EEXIST is also reported for a plain file, so the end result is checked to be a folder.
    return ::stat(h.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// Returns the first reason the folder is not private to this user, or an empty string when every
// test passes.
std::string privateFolderProblem(const char* path) {
    const std::string h = hostFolderPath(path);
    if (h.empty()) return "it does not map to a host folder";
    struct stat sb;
    if (::lstat(h.c_str(), &sb) != 0) return "it does not exist";
    if (S_ISLNK(sb.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(sb.st_mode)) return "it is not a folder";
    if (sb.st_uid != ::getuid()) return "it belongs to another user";
    // 077 covers the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and is
    // reported.
    if ((sb.st_mode & 077) != 0) return "others may use it (mode is not 0700)";
    return "";
}

bool listFolder(const char* folder, const char* pattern, std::vector<FolderEntry>* entries) {
    if (entries) entries->clear();
    const std::string h = hostPath(folder);
    if (h.empty()) return false;
    DIR* d = ::opendir(h.c_str());
    if (!d) return false;
    std::string pat = pattern ? pattern : "";
    // Without this, "*.*" would demand a dot and hide names such as "README". A null or empty
    // pattern skips matching and lists everything.
    if (pat == "*.*") pat = "*";  // the classic "everything" pattern
    const std::u32string fpat = foldedCp1252(pat);
    std::vector<FolderEntry> found;
    while (dirent* e = ::readdir(d)) {
        const std::string raw = e->d_name;
        if (raw == "." || raw == "..") continue;
        FolderEntry fe;
        fe.name = hostNameToCp1252(raw);
        if (!fpat.empty() && !wildMatch(fpat, 0, foldedCp1252(fe.name), 0)) continue;
        struct stat sb;
        // Uses the raw host name, since the converted one may not exist on disk. An entry whose
        // stat fails, such as a dangling link, is still listed with its default values.
        if (::stat(joinHost(h, raw).c_str(), &sb) == 0) {
            fe.isFolder = S_ISDIR(sb.st_mode);
            fe.size = fe.isFolder ? 0 : static_cast<int64_t>(sb.st_size);
        }
        found.push_back(std::move(fe));
    }
    ::closedir(d);
    // readdir promises no order; sorting by bytes makes the listing repeatable, with upper case
    // ahead of lower case.
    std::sort(found.begin(), found.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    if (entries) *entries = std::move(found);
    return true;
}

// The result ends in a backslash in every case, so a file name can be appended directly. The
// default is worked out anew on each call and so follows changes to the drive table; a TMPDIR that
// is not absolute is ignored.
std::string tempFolder() {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (!st.temp.empty()) return st.temp;
    const char* env = std::getenv("TMPDIR");
    std::string host = env && *env == '/' ? env : "/tmp";
    std::string w = windowsPathLocked(st, host);
    if (w.empty()) w = "C:\\tmp";
    if (w.back() != '\\') w += '\\';
    return w;
}

void setTempFolder(const std::string& windowsFolder) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    // An empty string brings the default back.
    st.temp = windowsFolder;
    if (!st.temp.empty() && st.temp.back() != '\\') st.temp += '\\';
}

// ---- drive geometry and page memory ----------------------------------------

uint32_t sectorSize(const char* root) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    int i;
    if (root && root[0] && root[1] == ':')
        i = driveIndex(root[0]);
    else
        i = driveIndex(currentLocked(st)[0]);
    // 0 stands for a drive that does not exist.
    if (i < 0 || st.roots[i].empty()) return 0;
    return st.sectors[i];
}

void setSectorSize(char letter, uint32_t bytes) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    // Letter 0 sets all the drives at once.
    if (letter == 0) {
        st.sectors.fill(bytes);
        return;
    }
    const int i = driveIndex(letter);
    if (i >= 0) st.sectors[i] = bytes;
}

size_t pageSize() {
    static const size_t size = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<size_t>(p) : size_t{4096};
    }();
    return size;
}

// Rounds up to whole pages; with 4096-byte pages 1 gives 4096 and 4097 gives 8192. Sizes too close
// to SIZE_MAX return 0 instead of wrapping round.
size_t roundToPages(size_t bytes) {
    const size_t page = pageSize();
    if (bytes > SIZE_MAX - page) return 0;
    return (bytes + page - 1) / page * page;
}

void* allocPages(size_t bytes, size_t* allocated) {
    if (allocated) *allocated = 0;
    // A request for zero bytes still gets one page, because a rounded size of 0 is read as
    // overflow below. The rounding also gives aligned_alloc a size that is a multiple of its
    // alignment.
    size_t size = roundToPages(bytes ? bytes : 1);
    if (size == 0) return nullptr;
    void* p = std::aligned_alloc(pageSize(), size);
    if (!p) return nullptr;
    std::memset(p, 0, size);
    if (allocated) *allocated = size;
    return p;
}

void freePages(void* memory) { std::free(memory); }

}  // namespace platform
