// Build-time generator of the program's resource pack.
//
//   respack_gen DESCRIPTION RESDIR OUT.cpp [--pack OUT.bin]
//
// Reads the resource description (see res/resources.txt for its directives),
// builds the pack and writes it as a C++ source defining kProgramResPack and
// kProgramResPackSize; with --pack it also writes the raw pack file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/respack.h"

namespace {

using platform::ResId;

struct Failure {
    std::string what;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw Failure{where + ": " + what};
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Splits off the first blank-separated word.
std::string word(std::string& rest) {
    rest = trim(rest);
    const size_t sp = rest.find_first_of(" \t");
    std::string w = rest.substr(0, sp);
    rest = sp == std::string::npos ? std::string() : trim(rest.substr(sp));
    return w;
}

std::vector<uint8_t> readBytes(const std::string& path, const std::string& where) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(where, "cannot read " + path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string toCp1252(const std::string& utf8, const std::string& where) {
    std::string out;
    if (!platform::utf8ToCp1252(utf8, &out)) fail(where, "text not expressible in code page 1252");
    return out;
}

bool isNumber(const std::string& s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return std::atoi(s.c_str()) <= 65535;
}

ResId parseType(const std::string& s, const std::string& where) {
    static const std::map<std::string, uint16_t> kTypes = {
        {"CURSOR", platform::kResTypeCursor},   {"BITMAP", platform::kResTypeBitmap},
        {"ICON", platform::kResTypeIcon},       {"MENU", platform::kResTypeMenu},
        {"DIALOG", platform::kResTypeDialog},   {"STRING", platform::kResTypeString},
        {"FONTDIR", platform::kResTypeFontDir}, {"FONT", platform::kResTypeFont},
        {"ACCELERATOR", platform::kResTypeAccelerator}, {"RCDATA", platform::kResTypeRcData},
        {"VERSION", platform::kResTypeVersion},
    };
    if (s.empty()) fail(where, "missing type");
    if (isNumber(s)) return ResId::num(static_cast<uint16_t>(std::atoi(s.c_str())));
    auto it = kTypes.find(s);
    if (it != kTypes.end()) return ResId::num(it->second);
    if (s.size() > 255) fail(where, "type name too long");
    return ResId::text(s);
}

ResId parseId(const std::string& s, const std::string& where) {
    if (s.empty()) fail(where, "missing id");
    if (isNumber(s)) return ResId::num(static_cast<uint16_t>(std::atoi(s.c_str())));
    if (s.size() > 255) fail(where, "id too long");
    return ResId::text(s);
}

// Pixel art: lines "KEY RRGGBBAA" define colours, a line "pixels" starts the
// rows, one character per pixel; '#' lines are comments.
std::vector<uint8_t> iconFromArt(const std::string& path, int scale, const std::string& where) {
    std::ifstream in(path);
    if (!in) fail(where, "cannot read " + path);
    std::map<char, uint32_t> colours;
    std::vector<std::string> rows;
    bool inRows = false;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        const std::string at = path + ":" + std::to_string(++n);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inRows) {
            const std::string t = trim(line);
            if (t.empty() || t[0] == '#') continue;
            if (t == "pixels") {
                inRows = true;
                continue;
            }
            if (t.size() != 10 || t[1] != ' ') fail(at, "colour line must be KEY RRGGBBAA");
            colours[t[0]] = static_cast<uint32_t>(std::stoul(t.substr(2), nullptr, 16));
        } else if (!line.empty()) {
            rows.push_back(line);
        }
    }
    if (rows.empty()) fail(where, "icon has no pixels");
    const size_t w = rows[0].size();
    for (const std::string& r : rows)
        if (r.size() != w) fail(where, "icon rows differ in length");
    if (scale < 1 || w * scale > 256 || rows.size() * scale > 256) fail(where, "bad icon scale");
    const int outW = static_cast<int>(w) * scale, outH = static_cast<int>(rows.size()) * scale;
    std::vector<uint8_t> out = {static_cast<uint8_t>(outW), static_cast<uint8_t>(outW >> 8),
                                static_cast<uint8_t>(outH), static_cast<uint8_t>(outH >> 8)};
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            const char key = rows[y / scale][x / scale];
            auto it = colours.find(key);
            if (it == colours.end()) fail(where, std::string("undefined colour key '") + key + "'");
            for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(it->second >> s));
        }
    return out;
}

std::vector<uint8_t> hexBytes(const std::string& text, const std::string& where) {
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string h;
    while (in >> h) {
        if (h.size() != 2 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            fail(where, "bad hex byte " + h);
        out.push_back(static_cast<uint8_t>(std::stoul(h, nullptr, 16)));
    }
    return out;
}

std::vector<uint8_t> buildPack(const std::string& description, const std::string& resDir) {
    std::ifstream in(description);
    if (!in) fail(description, "cannot read");
    platform::ResPackBuilder pack;
    std::vector<uint8_t> version;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        const std::string where = description + ":" + std::to_string(++n);
        std::string rest = trim(line);
        if (rest.empty() || rest[0] == '#') continue;
        const std::string directive = word(rest);
        if (directive == "version") {
            const std::string key = word(rest);
            if (key.empty() || rest.empty()) fail(where, "version needs a key and a value");
            for (const std::string& s : {toCp1252(key, where), toCp1252(rest, where)}) {
                version.insert(version.end(), s.begin(), s.end());
                version.push_back(0);
            }
        } else if (directive == "file" || directive == "text" || directive == "hex") {
            const ResId type = parseType(word(rest), where);
            const ResId id = parseId(word(rest), where);
            if (directive == "file") {
                if (rest.empty()) fail(where, "missing file name");
                pack.add(type, id, readBytes(resDir + "/" + rest, where));
            } else if (directive == "text") {
                const std::string t = toCp1252(rest, where);
                pack.add(type, id, t.data(), t.size());
            } else {
                pack.add(type, id, hexBytes(rest, where));
            }
        } else if (directive == "icon" || directive == "image") {
            const ResId type = directive == "icon" ? ResId::num(platform::kResTypeIcon) : parseType(word(rest), where);
            const ResId id = parseId(word(rest), where);
            const std::string scale = word(rest);
            if (!isNumber(scale) || rest.empty()) fail(where, directive + " needs ID SCALE FILE");
            pack.add(type, id, iconFromArt(resDir + "/" + rest, std::atoi(scale.c_str()), where));
        } else {
            fail(where, "unknown directive " + directive);
        }
    }
    if (!version.empty()) pack.add(ResId::num(platform::kResTypeVersion), ResId::num(1), version);
    return pack.bytes();
}

void writeSource(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::trunc);
    if (!out) fail(path, "cannot write");
    out << "// Generated by respack_gen from res/resources.txt; do not edit.\n"
           "#include <cstddef>\n\nnamespace platform {\n"
           "extern const unsigned char kProgramResPack[];\n"
           "extern const size_t kProgramResPackSize;\n"
           "alignas(8) const unsigned char kProgramResPack[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\nconst size_t kProgramResPackSize = sizeof kProgramResPack;\n}  // namespace platform\n";
    if (!out) fail(path, "write failed");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 6 && std::string(argv[4]) == "--pack")) {
        std::cerr << "usage: respack_gen DESCRIPTION RESDIR OUT.cpp [--pack OUT.bin]\n";
        return 2;
    }
    try {
        const std::vector<uint8_t> bytes = buildPack(argv[1], argv[2]);
        writeSource(argv[3], bytes);
        if (argc == 6) {
            std::ofstream out(argv[5], std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) fail(argv[5], "write failed");
        }
    } catch (const Failure& f) {
        std::cerr << "respack_gen: " << f.what << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "respack_gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
