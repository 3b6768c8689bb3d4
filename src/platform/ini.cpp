/*
 * Looks up single settings in small text files, reading and parsing the file anew on each call, so
 * an edit shows at the next read. readString is the main path: locate picks one file, the file is
 * read whole into memory, findValue scans the text, and the value or the default is copied into
 * the caller's buffer. The one shared state is the path kept by setSettingsFile, which has to be
 * set before the reads it is meant to steer.
 */
#include "platform/ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace platform::ini {

namespace {

std::string& chosenFile() {
    static std::string f;
    return f;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Only A to Z are folded; other bytes, such as those of accented letters, must match exactly.
bool sameName(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Settings files are small; anything larger is refused as damaged.
constexpr size_t kMaxSettingsBytes = 4u << 20;

bool readable(const std::string& host) {
    const int fd = openRegularHost(host);
    if (fd < 0) return false;
    closeFile(fd);
    return true;
}

}  // namespace

// Stops at the first match, so a repeated key keeps its first value. A section may appear in
// several places and each is searched. A null value only asks whether the key exists.
bool findValue(const std::string& text, const char* section, const char* key, std::string* value) {
    std::istringstream in(text);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            // A header without a closing bracket matches no section, so the keys under it are
            // skipped.
            inSection = close != std::string::npos && sameName(trim(t.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (!sameName(trim(t.substr(0, eq)), key)) continue;
        // The line is split at its first equals sign, so "path = a=b" gives "a=b".
        if (value) *value = trim(t.substr(eq + 1));
        return true;
    }
    return false;
}

std::string locate(const char* fileName) {
    if (!fileName || !*fileName) return "";
    // The chosen file is returned without testing it, so a missing one yields defaults rather than
    // the next place in the search.
    if (!chosenFile().empty()) return chosenFile();
    const std::string here = hostPath(fileName);
    if (!here.empty() && readable(here)) return here;
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    if (base.empty()) return "";
    const std::string user = base + "/brumelos/" + fileName;
    return readable(user) ? user : "";
}

int readString(const char* section, const char* key, const char* defaultValue, char* buffer, int size,
               const char* fileName) {
    if (!buffer || size <= 0) return 0;
    std::string value = defaultValue ? defaultValue : "";
    const std::string path = locate(fileName);
    if (!path.empty()) {
        std::string all;
        const ReadWhole r = readWholeHostFile(path, kMaxSettingsBytes, all);
        if (r == ReadWhole::TooLarge)
            std::fprintf(stderr, "brumelos: %s is larger than %zu bytes; settings not read\n", path.c_str(),
                         kMaxSettingsBytes);
        std::string found;
        if (r == ReadWhole::Ok && section && key && findValue(all, section, key, &found)) value = found;
    }
    // One byte is kept for the terminator: "hello" with size 4 gives "hel" and returns 3.
    const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

void setSettingsFile(const std::string& hostPath) { chosenFile() = hostPath; }
const std::string& settingsFile() { return chosenFile(); }

}  // namespace platform::ini
