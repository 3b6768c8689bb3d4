// TrueType and system fonts.
#include "framework/media/qxfont.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/font.h"

namespace pf = platform::font;

// Font kinds are told apart by comparing this pointer with kindTag(), not by comparing text, so
// each class needs exactly one definition of its tag.
const char* const QXTTFont::classTag = "QXTTFont";
const char* const QXSysFont::classTag = "QXSysFont";

namespace {

char* copyText(const char* s) {
    // The copy includes the terminator, belongs to the caller and must be released with delete[];
    // null stays null.
    if (!s) return nullptr;
    const size_t n = std::strlen(s);
    char* c = new char[n + 1];
    std::memcpy(c, s, n + 1);
    return c;
}

int32_t textLength(const char* text) { return text ? int32_t(std::strlen(text)) : 0; }

// The folder a font file is looked for in when none is given.
const char* const kSystemFolder = "C:\\Windows\\System";

QXRect boundsWithAbc(pf::Font* f, const char* text) {
    const pf::Metrics m = pf::metrics(f);
    QXRect r{0, -m.ascent, 0, m.descent};
    const int32_t n = textLength(text);
    // Null or empty text has no first or last character to measure; it gives zero width at the
    // font's full height.
    if (n == 0) return r;
    const pf::Abc first = pf::abcWidths(f, uint8_t(text[0]));
    const pf::Abc last = pf::abcWidths(f, uint8_t(text[n - 1]));
    // The box follows the ink instead of the advance widths. Example: a first bearing of -2, a
    // width of 50 and a last bearing of 3 give left -2 and right 47.
    r.left = first.a;
    r.right = pf::textWidth(f, text, n) - last.c;
    return r;
}

// A font problem goes to stderr once per run: the same face or file asked
// for again says nothing more.
void reportOnce(const std::string& message) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> g(lock);
    // insert reports true only for a message not yet in the set, and the lock covers both the test
    // and the print.
    if (said.insert(message).second) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace

// Only the face text is released here. The handle is left to the derived class, because QXSysFont
// holds the stock font and does not delete it.
QXFont::~QXFont() { delete[] face; }

// ---------------------------------------------------------------- QXTTFont

QXTTFont::QXTTFont(const char* faceName, const char* file, const char* ttfFolder, const char* fotFolder) {
    if (file) {
        // An empty folder name counts as none given, just like null.
        const std::string fotDir = fotFolder && *fotFolder ? fotFolder : kSystemFolder;
        const std::string ttfDir = ttfFolder && *ttfFolder ? ttfFolder : kSystemFolder;
        const std::string fot = fotDir + "\\" + file + ".fot";
        const std::string ttf = ttfDir + "\\" + file + ".ttf";
        // No resource file is written on this platform; the .fot path names
        // the installation. A file already lying there blocks it, as a
        // leftover from an earlier run would.
        int added = 0;
        if (platform::fileExists(fot.c_str())) {
            reportOnce("QXTTFont: \"" + fot + "\" exists already; font file \"" + ttf + "\" not installed");
        } else if (!pf::fontFileAdded(fot)) {
            // Another font object may hold the same file installed already.
            const std::string host = platform::hostPath(ttf.c_str());
            added = host.empty() ? 0 : pf::addFontFile(host.c_str(), fot);
            if (added == 0) reportOnce("QXTTFont: could not install font file \"" + ttf + "\"");
        }
        // Set only when this object did the installing, so the destructor does not remove a font
        // that was already there under the same key.
        if (added > 0) fotPath = copyText(fot.c_str());
    }
    // The face is looked up after the installation, since the file just added may be what provides
    // it. With face left null, createFont gets no name.
    if (faceName && faceInstalled(faceName)) {
        face = copyText(faceName);
    } else if (faceName) {
        reportOnce(std::string("QXTTFont: face \"") + faceName + "\" is not installed; using the default face");
    }
    handle = nullptr;
    fontSize = 0;
    // Size and style must both hold values before setSize, because makeHandle reads the two
    // together.
    fontStyle = 0;
    setSize(16);
    setStyle(0);
}

QXTTFont::~QXTTFont() {
    if (fotPath) {
        pf::removeFontFile(fotPath);
        delete[] fotPath;
        fotPath = nullptr;
    }
    pf::deleteFont(handle);
    handle = nullptr;
}

bool QXTTFont::faceInstalled(const char* faceName) { return pf::familyInstalled(faceName); }

void QXTTFont::makeHandle() {
    // The negative height asks for character height, not cell height, as in GDI. Style 3, for
    // example, gives weight 700 and italic.
    pf::Font* next = pf::createFont(-fontSize, (fontStyle & kFontBold) ? 700 : 0, (fontStyle & kFontItalic) != 0,
                                    (fontStyle & kFontUnderline) != 0, face);
    // The old font is released only after the new one exists; pointers to the former handle are
    // stale after each size or style change.
    pf::deleteFont(handle);
    handle = next;
}

void QXTTFont::setSize(int32_t s) {
    fontSize = s;
    makeHandle();
}

void QXTTFont::setStyle(int32_t s) {
    fontStyle = s;
    makeHandle();
}

int32_t QXTTFont::ascent() { return pf::metrics(handle).ascent; }
int32_t QXTTFont::descent() { return pf::metrics(handle).descent; }
int32_t QXTTFont::leading() { return pf::metrics(handle).externalLeading; }
int32_t QXTTFont::textWidth(const char* text) { return pf::textWidth(handle, text, textLength(text)); }
QXRect QXTTFont::textBounds(const char* text) { return boundsWithAbc(handle, text); }

// ---------------------------------------------------------------- QXSysFont

QXSysFont::QXSysFont() {
    handle = pf::systemFont();
    face = copyText("System font");
    // The handle has to be set first, since all three measures are read from it.
    fontSize = ascent() + descent() + leading();
    fontStyle = 0;
}

int32_t QXSysFont::ascent() { return pf::metrics(handle).ascent; }
int32_t QXSysFont::descent() { return pf::metrics(handle).descent; }
int32_t QXSysFont::leading() { return pf::metrics(handle).externalLeading; }
int32_t QXSysFont::textWidth(const char* text) { return pf::textWidth(handle, text, textLength(text)); }
QXRect QXSysFont::textBounds(const char* text) {
    // Bearings are not considered here, unlike QXTTFont: the box runs from 0 to the advance width.
    return QXRect{0, -ascent(), textWidth(text), descent()};
}
