// The program's dialog table and its two ways of showing a dialog.
#include "platform/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/recent.h"
#include "platform/win.h"

namespace platform::dialog {

namespace {

const char* const kTextFace = "Times New Roman";
const char* const kPictureFace = "MS Sans Serif";

// The place is in dialog units, which layoutOf turns into pixels. With picture left unset, the box
// also gets a caption bar.
Definition textDialog(int number, std::vector<const char*> lines, std::vector<Button> buttons) {
    Definition d;
    d.number = number;
    d.caption = "Quillmoor";
    d.face = kTextFace;
    d.pointSize = 10;
    d.place = Item{150, 150, 281, 88};
    d.lines = std::move(lines);
    d.buttons = std::move(buttons);
    return d;
}

// Setting picture makes layoutOf and draw leave out the caption bar, and puts the text on a white
// panel.
Definition pictureDialog(int number, Item place, std::vector<const char*> text, std::vector<Button> buttons) {
    Definition d;
    d.number = number;
    d.picture = true;
    d.face = kPictureFace;
    d.pointSize = 8;
    d.place = place;
    d.lines = std::move(text);
    d.buttons = std::move(buttons);
    return d;
}

// Picture dialogs with the two buttons at (80, 68) and (144, 68).
Definition yesNoPicture(int number, std::vector<const char*> text, const char* one, const char* two) {
    return pictureDialog(number, Item{150, 150, 281, 88}, std::move(text),
                         {Button{1, one, Item{80, 68, 50, 14}, true}, Button{2, two, Item{144, 68, 50, 14}, false}});
}

// The texts are UTF-8 and are converted to code page 1252 only when drawn; '&' marks the letter to
// underline. Where a dialog has two buttons, the second has id 2, the same value escapeButton
// gives. A dialog with nothing but OK can therefore still answer 2.
std::vector<Definition> makeTable() {
    std::vector<Definition> t;
    const Item ok{97, 31, 24, 14};
    t.push_back(textDialog(129,
                           {"Não foi detectada nenhuma placa de som.",
                            "É necessária uma placa de som para executar Os Brumelos - 3ª Série"},
                           {Button{1, "&OK", ok, true}}));
    t.push_back(textDialog(130, {"Você precisa ajustar seu monitor para 256 cores para executar Os Brumelos - 3ª Série"},
                           {Button{1, "&OK", ok, true}}));
    t.push_back(textDialog(131, {"A informação do perfil do Windows está incorreta.", "Por favor, reinstale o programa."},
                           {Button{1, "&OK", ok, true}}));
    t.push_back(textDialog(133, {"Por favor, insira o CD Os Brumelos - 3ª Série"},
                           {Button{1, "O&k", Item{57, 26, 24, 14}, true},
                            Button{2, "&Cancelar", Item{109, 26, 33, 14}, false}}));
    // The pictures of the picture dialogs are our own: the question as text.
    t.push_back(yesNoPicture(134, {"Deseja sair do filme?"}, "&Sair", "&Continuar"));
    t.push_back(yesNoPicture(140, {"A tela mostra mais de 256 cores.", "Deseja continuar assim mesmo?"}, "&Sim",
                             "&Não"));
    t.push_back(yesNoPicture(141, {"Deseja encerrar a sua sessão?"}, "&Sim", "&Não"));
    t.push_back(pictureDialog(144, Item{150, 150, 286, 128},
                              {"Este computador é lento demais para as animações de background.",
                               "Deseja desabilitá-las?"},
                              {Button{1, "&Desabilitar as animações de background", Item{32, 108, 124, 14}, true},
                               Button{2, "&Deixar como está", Item{176, 108, 56, 14}, false}}));
    t.push_back(yesNoPicture(146, {"Deseja sair de Os Brumelos?"}, "&Sim", "&Não"));
    t.push_back(yesNoPicture(147, {"Deseja mesmo sair do jogo?"}, "&Sim", "&Não"));
    return t;
}

// Answers wait in one queue per dialog number. A depth of 0 means that the colour depth is asked
// from the screen. lastUnanswered and unansweredRun together count how often one dialog was
// defaulted in a row.
struct State {
    std::map<int, std::deque<int>> answers;
    std::vector<Record> log;
    void (*hook)(const Record&) = nullptr;
    int32_t depth = 0;
    bool wavePresent = true;
    int lastUnanswered = 0;
    int unansweredRun = 0;
    std::deque<std::string> fileAnswers;  // host paths
    void (*fileHook)(const std::string&) = nullptr;
};

constexpr int kUnansweredLimit = 100;

State& state() {
    static State s;
    return s;
}

// The entry is logged before the hook runs, so a hook that reads the log finds it there.
void record(const Record& r) {
    State& s = state();
    keepRecent(s.log, r);
    if (s.hook) s.hook(r);
}

// ---------------------------------------------------------------------------
// Drawing into the virtual screen (real backend).

// Palette entries the dialog paints with; the system colours of those slots.
constexpr uint8_t kBlack = 0, kFace = 7, kShadow = 248, kWhite = 255;

// Dialog units to pixels. Multiplying before dividing keeps the fraction until the end: a width of
// 281 gives 421, and a height of 88 gives 143 through unitY.
int32_t unitX(int32_t v) { return v * 3 / 2; }
int32_t unitY(int32_t v) { return v * 13 / 8; }

// Paints straight into the shared framebuffer, clipped to the screen. Nothing here reports the
// change, so the caller must mark the rectangle dirty and present it.
struct Canvas {
    ScreenBuffer sb;
    void fill(const Rect& r, uint8_t index) {
        const int32_t l = std::max(r.left, 0), t = std::max(r.top, 0);
        const int32_t rr = std::min(r.right, sb.width), b = std::min(r.bottom, sb.height);
        // For a rectangle wholly beside the screen the left edge can lie beyond the right one; the
        // length is then 0 instead of a huge unsigned number.
        for (int32_t y = t; y < b; ++y) std::memset(sb.pixels + y * sb.pitch + l, index, rr > l ? rr - l : 0);
    }
    // The border grows inwards, so a thicker one covers the same outer rectangle.
    void frame(const Rect& r, uint8_t index, int32_t thickness = 1) {
        fill(Rect{r.left, r.top, r.right, r.top + thickness}, index);
        fill(Rect{r.left, r.bottom - thickness, r.right, r.bottom}, index);
        fill(Rect{r.left, r.top, r.left + thickness, r.bottom}, index);
        fill(Rect{r.right - thickness, r.top, r.right, r.bottom}, index);
    }
    void pixel(int32_t x, int32_t y, uint8_t index) {
        if (x >= 0 && y >= 0 && x < sb.width && y < sb.height) sb.pixels[y * sb.pitch + x] = index;
    }
    // Text in code page 1252 with '&' marks: the marked letter underlined.
    void text(font::Font* f, const std::string& cp, int32_t x, int32_t baseline, uint8_t index) {
        // marked is the index, in the text without marks, of the letter after the '&': "O&k" is
        // shown as "Ok" with marked 1. An '&' at the very end has no letter to mark and is drawn.
        // With several marks, the last one is underlined.
        std::string shown;
        int32_t marked = -1;
        for (size_t i = 0; i < cp.size(); ++i) {
            if (cp[i] == '&' && i + 1 < cp.size()) {
                marked = static_cast<int32_t>(shown.size());
                continue;
            }
            shown += cp[i];
        }
        font::forEachGlyph(f, shown.c_str(), static_cast<int32_t>(shown.size()),
                           [&](int32_t pen, const font::Glyph& g) {
                               // Glyph rows hold one bit per pixel, highest bit first: column 10
                               // is tested in byte 1 with mask 0x20.
                               for (int32_t row = 0; row < g.rows; ++row)
                                   for (int32_t col = 0; col < g.width; ++col)
                                       if (g.bits[row * g.pitch + col / 8] & (0x80 >> (col % 8)))
                                           pixel(x + pen + g.left + col, baseline - g.top + row, index);
                           });
        if (marked >= 0) {
            // The underline starts where the text before the marked letter ends and is one pixel
            // high, just below the baseline.
            const int32_t before = font::textWidth(f, shown.c_str(), marked);
            const int32_t w = font::textWidth(f, shown.c_str() + marked, 1);
            fill(Rect{x + before, baseline + 1, x + before + w, baseline + 2}, index);
        }
    }
};

// Text that cannot be converted is used unconverted, so something is still drawn.
std::string toCp1252(const char* utf8) {
    std::string out;
    if (!utf8ToCp1252(utf8, &out)) out = utf8;
    return out;
}

// Pixel rectangles on the screen. The buttons keep the order of the definition, so one index
// serves both lists.
struct Layout {
    Rect box;
    std::vector<Rect> buttons;
};

// Centres the box on the screen and places the buttons relative to it. A text dialog of 281 x 88
// units becomes 421 x 161 pixels with its 18-pixel caption bar, so on a 640 x 480 screen it starts
// at (109, 159). Its OK button at (97, 31) lands at (254, 227).
Layout layoutOf(const Definition& d) {
    const Rect screen = screenRect();
    const int32_t w = unitX(d.place.width), h = unitY(d.place.height) + (d.picture ? 0 : 18);
    Layout l;
    l.box.left = (screen.right - w) / 2;
    l.box.top = (screen.bottom - h) / 2;
    l.box.right = l.box.left + w;
    l.box.bottom = l.box.top + h;
    const int32_t top = l.box.top + (d.picture ? 0 : 18);
    for (const Button& b : d.buttons) {
        const int32_t x = l.box.left + unitX(b.place.x), y = top + unitY(b.place.y);
        l.buttons.push_back(Rect{x, y, x + unitX(b.place.width), y + unitY(b.place.height)});
    }
    return l;
}

// Repaints the whole box each time, so it also serves after something else has painted over it.
// pressed is an index into the buttons, or -1 for none.
void draw(const Definition& d, const Layout& l, int pressed) {
    Canvas c{screenBuffer()};
    font::Font* f = font::createFont(d.picture ? 13 : 16, 400, false, false, d.face);
    font::Font* small = font::createFont(13, 400, false, false, kPictureFace);
    c.fill(l.box, kFace);
    c.frame(l.box, kBlack);
    int32_t top = l.box.top;
    if (!d.picture) {
        // The bar must stay as high as the 18 pixels layoutOf adds, or text and buttons drift
        // apart.
        c.fill(Rect{l.box.left + 1, l.box.top + 1, l.box.right - 1, l.box.top + 18}, kShadow);
        c.text(small, toCp1252(d.caption), l.box.left + 6, l.box.top + 13, kWhite);
        top += 18;
    }
    const font::Metrics m = font::metrics(f);
    if (d.picture) {
        // The picture: the question on a white panel above the buttons.
        const Rect panel{l.box.left + 6, top + 6, l.box.right - 6, l.buttons.empty() ? l.box.bottom - 6
                                                                                      : l.buttons[0].top - 6};
        c.fill(panel, kWhite);
        c.frame(panel, kShadow);
        const int32_t lineStep = m.height + 2;
        // The last line needs no gap below it: two lines of height 13 take 2 * 15 - 2 = 28 pixels.
        const int32_t textHeight = static_cast<int32_t>(d.lines.size()) * lineStep - 2;
        // The text block is centred in the panel but starts at least 6 pixels down. The ascent is
        // added because text is placed by its baseline.
        int32_t y = panel.top + std::max(6, (panel.bottom - panel.top - textHeight) / 2) + m.ascent;
        for (const char* line : d.lines) {
            const std::string cp = toCp1252(line);
            const int32_t tw = font::textWidth(f, cp.c_str(), static_cast<int32_t>(cp.size()));
            c.text(f, cp, panel.left + (panel.right - panel.left - tw) / 2, y, kBlack);
            y += lineStep;
        }
    } else {
        int32_t i = 0;
        for (const char* line : d.lines) {
            const std::string cp = toCp1252(line);
            // The text column starts 6 pixels inside the box and is 330 pixels wide; shorter lines
            // are centred in it.
            const int32_t x0 = l.box.left + unitX(4), w = unitX(220);
            int32_t tw = font::textWidth(f, cp.c_str(), static_cast<int32_t>(cp.size()));
            const int32_t x = x0 + std::max(0, (w - tw) / 2);
            // A line wider than the column moves left by half the excess, but stays 2 pixels
            // inside the box: at 334 pixels it starts 4 pixels in, at 350 it stops at the limit of
            // 2. Lines are 10 units apart, which puts the first two at 16 and 32 pixels.
            c.text(f, cp, std::max(l.box.left + 2, x - std::max(0, tw - w) / 2), top + unitY(10 + 10 * i) + m.ascent,
                   kBlack);
            ++i;
        }
    }
    for (size_t i = 0; i < d.buttons.size(); ++i) {
        const Rect& r = l.buttons[i];
        c.fill(r, static_cast<int>(i) == pressed ? kShadow : kFace);
        c.frame(r, kBlack, d.buttons[i].isDefault ? 2 : 1);
        const std::string cp = toCp1252(d.buttons[i].text);
        // Measured without the '&' marks, since Canvas::text does not draw them; counting them
        // would push the caption off centre.
        std::string shown = plainText(cp.c_str());
        const int32_t tw = font::textWidth(small, shown.c_str(), static_cast<int32_t>(shown.size()));
        const font::Metrics sm = font::metrics(small);
        c.text(small, cp, r.left + (r.right - r.left - tw) / 2, r.top + (r.bottom - r.top + sm.ascent) / 2 - 1, kBlack);
    }
    font::deleteFont(f);
    font::deleteFont(small);
    markScreenDirty(l.box);
    presentScreen();
}

// Gives the button's index, not its id, or -1. Right and bottom edges are outside, so touching
// buttons cannot both be hit.
int hitButton(const Layout& l, int32_t x, int32_t y) {
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const Rect& r = l.buttons[i];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

// What lies under a modal box and the palette, kept while it is up: the
// constructor takes both and sets the box's four colours, restore puts
// both back.
class UnderBox {
public:
    // Must be constructed before the first drawing of the box, or the box itself would be saved as
    // the background.
    explicit UnderBox(const Rect& r) {
        const ScreenBuffer sb = screenBuffer();
        // Clipped to the screen, so that the row copies here and in restore stay within the
        // framebuffer.
        box = Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, sb.width), std::min(r.bottom, sb.height)};
        for (int32_t y = box.top; y < box.bottom; ++y)
            saved.insert(saved.end(), sb.pixels + y * sb.pitch + box.left, sb.pixels + y * sb.pitch + box.right);
        // The full palette is copied before the four entries change. The box can then be read
        // whatever palette the program has set.
        palette.assign(displayPalette(), displayPalette() + 256);
        const PaletteEntry black{0, 0, 0}, face{0xC0, 0xC0, 0xC0}, shadow{0x80, 0x80, 0x80}, white{0xFF, 0xFF, 0xFF};
        setDisplayPalette(kBlack, 1, &black);
        setDisplayPalette(kFace, 1, &face);
        setDisplayPalette(kShadow, 1, &shadow);
        setDisplayPalette(kWhite, 1, &white);
        releaseCapture();
    }
    // Has to be called explicitly, as no destructor does it. The rows go back in the order in
    // which they were saved, with k advancing one row width at a time.
    void restore() {
        const ScreenBuffer sb = screenBuffer();
        size_t k = 0;
        for (int32_t y = box.top; y < box.bottom; ++y, k += box.right - box.left)
            std::memcpy(sb.pixels + y * sb.pitch + box.left, saved.data() + k, box.right - box.left);
        // All 256 entries are put back, so palette changes made while the box was up are replaced
        // as well.
        setDisplayPalette(0, 256, palette.data());
        markScreenDirty(box);
        presentScreen();
    }

private:
    Rect box;
    std::vector<uint8_t> saved;
    std::vector<PaletteEntry> palette;
};

// Runs its own message loop until a button is chosen and returns that button's id. A result of 0
// means that the box is still open, so no button may have id 0.
int runModal(const Definition& d) {
    const Layout l = layoutOf(d);
    UnderBox under(l.box);

    int result = 0, pressed = -1;
    draw(d, l, pressed);
    while (result == 0) {
        Message m;
        if (!getMessage(m, nullptr, 0, 0)) continue;  // a quit while the box is up is dropped
        const uint32_t msg = m.message;
        if (msg == kMsgKeyDown || msg == kMsgSysKeyDown) {
            if (m.wParam == static_cast<WParam>(kVkReturn)) result = enterButton(d);
            else if (m.wParam == static_cast<WParam>(kVkEscape)) result = escapeButton(d);
        } else if (msg == kMsgLButtonDown) {
            // Only remembers and shades the button; the choice is made on release.
            pressed = hitButton(l, m.x, m.y);
            draw(d, l, pressed);
        } else if (msg == kMsgLButtonUp) {
            const int hit = hitButton(l, m.x, m.y);
            // Counts only when the release is over the button that was pressed: pressing the first
            // and letting go over the second chooses nothing.
            if (hit >= 0 && hit == pressed) result = d.buttons[hit].id;
            pressed = -1;
            draw(d, l, pressed);
        } else if ((msg >= kMsgFirstKey && msg <= kMsgLastKey) || (msg >= kMsgFirstMouse && msg <= kMsgLastMouse) ||
                   (msg >= kMsgFirstNcMouse && msg <= kMsgLastNcMouse) || msg == kMsgClose ||
                   msg == kMsgSysCommand) {
            // Input for the windows below the dialog is dropped.
        } else {
            // Other messages still reach their windows. Handling them may paint over the box, so
            // it is drawn again.
            dispatchMessage(m);
            draw(d, l, pressed);
        }
    }
    under.restore();
    return result;
}

// ---------------------------------------------------------------------------
// The file chooser (real backend).

struct Entry {
    std::string name;  // as the host has it
    bool folder = false;
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 can be as plain char.
std::string lowered(const std::string& t) {
    std::string out = t;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A root such as "C:\" has three characters; a longer path names a folder below it.
bool isDriveRoot(const std::string& folder) { return folder.size() <= 3; }

// The entries of a Windows-style folder: ".." (below a drive root), the
// folders, then the matching regular files, each by name in any case.
std::vector<Entry> listFolder(const std::string& folder, const char* pattern) {
    std::vector<Entry> folders, files;
    // An error ends the listing without an exception and keeps what was found so far, so a folder
    // that cannot be read still offers the way up.
    std::error_code ec;
    const std::string host = hostPath(folder);
    if (!host.empty())
        for (std::filesystem::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Names that begin with a dot are left out, for folders and files alike.
            if (name.empty() || name[0] == '.') continue;
            std::error_code e2;
            // The pattern applies to files only; folders are listed whatever it is, so the user
            // can always move on through them.
            if (it->is_directory(e2)) folders.push_back(Entry{name, true});
            else if (it->is_regular_file(e2) && matchesPattern(name, pattern)) files.push_back(Entry{name, false});
        }
    auto byName = [](const Entry& a, const Entry& b) { return lowered(a.name) < lowered(b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    std::vector<Entry> out;
    if (!isDriveRoot(folder)) out.push_back(Entry{"..", true});
    out.insert(out.end(), folders.begin(), folders.end());
    out.insert(out.end(), files.begin(), files.end());
    return out;
}

// The state of one chooser run. enter fills the list for a folder, and activate either enters the
// selected folder or gives a file's path, which ends run. selected is an index into entries, or
// -1; top is the entry shown in the first row.
struct Chooser {
    std::string title, pattern, folder;
    std::vector<Entry> entries;
    int selected = -1;
    int top = 0;
    int pressed = -1;  // 0 OK, 1 Cancel
    Rect box, list, nameField, ok, cancel;
    static constexpr int32_t kRow = 16;

    // The 4 pixels are the margins of 2 above and below the rows. In a box 320 high the list is
    // 206 high and holds (206 - 4) / 16 = 12 rows.
    int rows() const { return (list.bottom - list.top - 4) / kRow; }

    // Places everything relative to the box, which shrinks to fit a screen smaller than 420 x 320.
    // It must run before anything that uses the rectangles, rows included.
    void layout() {
        const Rect screen = screenRect();
        const int32_t w = std::min<int32_t>(420, screen.right), h = std::min<int32_t>(320, screen.bottom);
        box = Rect{(screen.right - w) / 2, (screen.bottom - h) / 2, 0, 0};
        box.right = box.left + w;
        box.bottom = box.top + h;
        list = Rect{box.left + 8, box.top + 44, box.right - 8, box.bottom - 70};
        nameField = Rect{box.left + 90, box.bottom - 62, box.right - 8, box.bottom - 42};
        ok = Rect{box.right - 160, box.bottom - 32, box.right - 88, box.bottom - 10};
        cancel = Rect{box.right - 80, box.bottom - 32, box.right - 8, box.bottom - 10};
    }

    void enter(const std::string& where) {
        const std::string next = fullPath(where);
        // A path that cannot be resolved leaves the present folder and its list as they are.
        if (next.empty()) return;
        folder = next;
        // Apart from a drive root, folder is kept without a trailing backslash; activate relies on
        // this when it joins a name to it.
        if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
        entries = listFolder(folder, pattern.c_str());
        selected = entries.empty() ? -1 : 0;
        top = 0;
    }

    // Scrolls just far enough to show the selection: with 12 rows and top 0, selecting entry 12
    // makes top 1.
    void keepVisible() {
        if (selected < 0) return;
        if (selected < top) top = selected;
        if (selected >= top + rows()) top = selected - rows() + 1;
    }

    // Enters a selected folder or gives the selected file's path; empty
    // when a folder was entered or nothing is selected.
    std::string activate() {
        if (selected < 0 || selected >= static_cast<int>(entries.size())) return {};
        // A copy, because enter replaces entries and would leave a reference dangling.
        const Entry e = entries[selected];
        // A drive root already ends in a backslash, other folders do not: "C:\" gives "C:\name",
        // and "C:\a" gives "C:\a\name".
        const std::string path = folder + (folder.back() == '\\' ? "" : "\\") + e.name;
        if (e.folder) {
            enter(path);
            return {};
        }
        return fullPath(path);
    }

    // Gives an index into entries, not a row on the screen: with top 3, a click 40 pixels below
    // the start of the first row is entry 5. The space below the last entry gives -1.
    int rowAt(int32_t x, int32_t y) const {
        if (x < list.left || x >= list.right || y < list.top + 2 || y >= list.bottom - 2) return -1;
        const int r = top + (y - list.top - 2) / kRow;
        return r < static_cast<int>(entries.size()) ? r : -1;
    }

    static bool inside(const Rect& r, int32_t x, int32_t y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }

    font::Font* f = nullptr;  // made once per run: font look-ups are slow

    // Repaints the whole chooser from its present state, so the loop calls it after each change.
    // It needs f, which run creates before the first call.
    void draw() {
        Canvas c{screenBuffer()};
        const font::Metrics m = font::metrics(f);
        c.fill(box, kFace);
        c.frame(box, kBlack);
        c.fill(Rect{box.left + 1, box.top + 1, box.right - 1, box.top + 18}, kShadow);
        c.text(f, toCp1252(title.c_str()), box.left + 6, box.top + 13, kWhite);
        c.text(f, toCp1252(("Examinar: " + folder).c_str()), box.left + 8, box.top + 36, kBlack);
        c.fill(list, kWhite);
        c.frame(list, kShadow);
        // Stops at the last row that fits or at the last entry, whichever comes first.
        for (int i = 0; i < rows() && top + i < static_cast<int>(entries.size()); ++i) {
            const Entry& e = entries[top + i];
            const Rect row{list.left + 2, list.top + 2 + i * kRow, list.right - 2, list.top + 2 + (i + 1) * kRow};
            const bool sel = top + i == selected;
            if (sel) c.fill(row, kShadow);
            // Brackets tell folders from files; ".." stands without them.
            const std::string shown = e.folder && e.name != ".." ? "[" + e.name + "]" : e.name;
            c.text(f, toCp1252(shown.c_str()), row.left + 4, row.top + (kRow + m.ascent) / 2 - 1, sel ? kWhite : kBlack);
        }
        c.text(f, "Nome do arquivo:", box.left + 8, nameField.top + 14, kBlack);
        c.fill(nameField, kWhite);
        c.frame(nameField, kShadow);
        // The name field shows the selected file, and the pattern while a folder or nothing is
        // selected.
        const bool file = selected >= 0 && selected < static_cast<int>(entries.size()) && !entries[selected].folder;
        c.text(f, toCp1252(file ? entries[selected].name.c_str() : pattern.c_str()), nameField.left + 4,
               nameField.top + 14, kBlack);
        const Rect* buttons[2] = {&ok, &cancel};
        const char* texts[2] = {"OK", "Cancelar"};
        for (int i = 0; i < 2; ++i) {
            const Rect& r = *buttons[i];
            c.fill(r, pressed == i ? kShadow : kFace);
            c.frame(r, kBlack, i == 0 ? 2 : 1);
            const int32_t tw = font::textWidth(f, texts[i], static_cast<int32_t>(std::strlen(texts[i])));
            c.text(f, texts[i], r.left + (r.right - r.left - tw) / 2, r.top + (r.bottom - r.top + m.ascent) / 2 - 1,
                   kBlack);
        }
        markScreenDirty(box);
        presentScreen();
    }

    // The modal loop: the chosen path, or empty for Cancel and Escape.
    std::string run() {
        // The order matters: UnderBox needs the box from layout, and has to save the screen before
        // draw covers it.
        layout();
        enter(currentFolder());
        UnderBox under(box);
        f = font::createFont(13, 400, false, false, kPictureFace);

        std::string result;
        bool done = false;
        draw();
        while (!done) {
            Message msg;
            if (!getMessage(msg, nullptr, 0, 0)) continue;  // a quit while the box is up is dropped
            const uint32_t k = msg.message;
            const int n = static_cast<int>(entries.size());
            if (k == kMsgKeyDown || k == kMsgSysKeyDown) {
                const int key = static_cast<int>(msg.wParam & 0xFF);
                if (key == kVkReturn) {
                    result = activate();
                    // activate gives an empty path after entering a folder, so the loop goes on
                    // until it gives a file.
                    done = !result.empty();
                } else if (key == kVkEscape) {
                    // Leaving result empty is what tells the caller that the choice was cancelled.
                    done = true;
                } else if (key == kVkBack && !isDriveRoot(folder)) {
                    enter(folder + "\\..");
                } else if (n > 0 && (key == kVkUp || key == kVkDown || key == 0x21 || key == 0x22)) {
                    // 0x21 and 0x22 move by a full list height. The clamp stops at the ends: from
                    // entry 25 of 30, a step of 12 down selects 29.
                    const int step = key == kVkUp ? -1 : key == kVkDown ? 1 : key == 0x21 ? -rows() : rows();
                    selected = std::clamp(selected + step, 0, n - 1);
                    keepVisible();
                }
                draw();
            } else if (k == kMsgLButtonDown || k == kMsgLButtonDblClk) {
                const int row = rowAt(msg.x, msg.y);
                if (row >= 0) {
                    // A single click only selects; a double click also activates, just as Return
                    // and OK do.
                    selected = row;
                    if (k == kMsgLButtonDblClk) {
                        result = activate();
                        done = !result.empty();
                    }
                } else {
                    // Remembered until the release, which must fall on the same button to count.
                    pressed = inside(ok, msg.x, msg.y) ? 0 : inside(cancel, msg.x, msg.y) ? 1 : -1;
                }
                draw();
            } else if (k == kMsgLButtonUp) {
                if (pressed == 0 && inside(ok, msg.x, msg.y)) {
                    result = activate();
                    done = !result.empty();
                } else if (pressed == 1 && inside(cancel, msg.x, msg.y)) {
                    done = true;
                }
                pressed = -1;
                draw();
            } else if (k == kMsgMouseWheel) {
                // The distance is the signed upper half of wParam: 0xFF88 there is -120 and
                // scrolls three rows down.
                const int delta = static_cast<int16_t>((msg.wParam >> 16) & 0xFFFF);
                // Only the view moves, not the selection. With 30 entries and 12 rows, top goes no
                // further than 18; a list that fits stays at 0.
                top = std::clamp(top + (delta > 0 ? -3 : 3), 0, std::max(0, n - rows()));
                draw();
            } else if ((k >= kMsgFirstKey && k <= kMsgLastKey) || (k >= kMsgFirstMouse && k <= kMsgLastMouse) ||
                       (k >= kMsgFirstNcMouse && k <= kMsgLastNcMouse) || k == kMsgClose || k == kMsgSysCommand) {
                // Input for the windows below the chooser is dropped.
            } else {
                // A window that handles its message may draw over the chooser, hence the new
                // drawing.
                dispatchMessage(msg);
                draw();
            }
        }
        font::deleteFont(f);
        f = nullptr;
        under.restore();
        return result;
    }
};

// Compares the whole name, not just its start, and ignores case. '?' stands for exactly one
// character and '*' for any number, including none.
bool matchFrom(const char* name, const char* pattern) {
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            // Tries the rest of the pattern at each later position, the empty end of the name
            // included. For "*.wav" and "a.wav" the try at "a.wav" fails and the one at ".wav"
            // succeeds.
            for (const char* rest = name;; ++rest) {
                if (matchFrom(rest, pattern + 1)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name) return false;
        if (*pattern != '?' &&
            std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name)))
            return false;
    }
    // The pattern is used up here, so the name must be as well: "a?" does not match "abc".
    return *name == 0;
}

}  // namespace

// The table is built on the first call and never changes afterwards, so pointers from find stay
// valid while the program runs.
const std::vector<Definition>& all() {
    static const std::vector<Definition> table = makeTable();
    return table;
}

const Definition* find(int number) {
    for (const Definition& d : all())
        if (d.number == number) return &d;
    return nullptr;
}

// Without a default button the first one counts, and without any buttons the answer is 1.
int enterButton(const Definition& d) {
    for (const Button& b : d.buttons)
        if (b.isDefault) return b.id;
    return d.buttons.empty() ? 1 : d.buttons.front().id;
}

// Escape is command 2 in every dialog, whatever its buttons.
int escapeButton(const Definition&) { return 2; }

// Drops the marks by the same rule as Canvas::text, so that measured and drawn text agree. Null
// gives an empty string.
std::string plainText(const char* text) {
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '&' && p[1]) continue;
        out += *p;
    }
    return out;
}

// Takes a queued answer first, with either backend. Without one, the headless backend picks a
// button by itself and the other shows the box. Each way out is recorded, an unknown number as
// missing with answer -1.
int show(int number) {
    const Definition* d = find(number);
    Record r;
    r.number = number;
    if (!d) {
        r.answer = -1;
        r.missing = true;
        record(r);
        return -1;
    }
    State& s = state();
    auto it = s.answers.find(number);
    if (it != s.answers.end() && !it->second.empty()) {
        r.answer = it->second.front();
        it->second.pop_front();
        // An answered request breaks the run of unanswered ones.
        s.lastUnanswered = 0;
    } else if (currentBackend() == BackendKind::Headless) {
        // Unanswered: the default button. A question that the default answer
        // repeats (133 "O&k") would come back for ever; the hundredth
        // unanswered request in a row of one dialog takes Escape's button.
        r.answer = enterButton(*d);
        r.defaulted = true;
        // A different dialog starts the count at 1 again. Dialog 133 thus gets answer 1 for 99
        // requests and answer 2 for the hundredth; the counter then returns to 0 and the next
        // request counts as 1.
        s.unansweredRun = s.lastUnanswered == number ? s.unansweredRun + 1 : 1;
        s.lastUnanswered = number;
        if (s.unansweredRun >= kUnansweredLimit) {
            r.answer = escapeButton(*d);
            s.unansweredRun = 0;
            std::fprintf(stderr, "dialog %d: %d requests without an answer; answering %d\n", number,
                         kUnansweredLimit, r.answer);
        }
    } else {
        r.answer = runModal(*d);
    }
    record(r);
    return r.answer;
}

// Answers for one dialog are used up in the order queued. The button is not checked against the
// dialog's own buttons.
void queueAnswer(int number, int button) { state().answers[number].push_back(button); }
const std::vector<Record>& log() { return state().log; }
void setLogHook(void (*hook)(const Record&)) { state().hook = hook; }

// Also removes both hooks and the answers still queued, so they have to be set again afterwards.
void reset() {
    State& s = state();
    s.answers.clear();
    s.log.clear();
    s.hook = nullptr;
    s.depth = 0;
    s.wavePresent = true;
    s.lastUnanswered = 0;
    s.unansweredRun = 0;
    s.fileAnswers.clear();
    s.fileHook = nullptr;
}

void setColorDepth(int32_t bits) { state().depth = bits; }

// A depth set by setColorDepth wins until it is set back to 0. Otherwise one plane gives its bits
// per pixel, four planes of one bit give 4, and other layouts give 0.
int32_t colorDepth() {
    if (state().depth != 0) return state().depth;
    const int planes = screenPlanes(), bits = screenBitsPerPixel();
    if (planes == 1) return bits;
    if (planes == 4 && bits == 1) return 4;
    return 0;
}

void setWaveDevicePresent(bool present) { state().wavePresent = present; }
int32_t waveOutDeviceCount() { return state().wavePresent ? 1 : 0; }

// A null pattern matches every name.
bool matchesPattern(const std::string& name, const char* pattern) {
    return matchFrom(name.c_str(), pattern ? pattern : "*");
}

// Gives a Windows-style path, or an empty string for a cancelled choice. With the headless
// backend, an empty queue counts as cancelling, and so does a queued path that is not a regular
// file.
std::string chooseFile(const char* title, const char* pattern) {
    State& s = state();
    std::string chosen;
    if (currentBackend() == BackendKind::Headless) {
        if (!s.fileAnswers.empty()) {
            // Copied, since pop_front destroys the element.
            const std::string host = s.fileAnswers.front();
            s.fileAnswers.pop_front();
            std::error_code ec;
            // A relative answer is resolved against the host's current directory, and "." and ".."
            // parts are removed before the conversion.
            const std::filesystem::path full = std::filesystem::absolute(host, ec);
            if (!ec && std::filesystem::is_regular_file(full, ec)) chosen = windowsPath(full.lexically_normal().string());
            else std::fprintf(stderr, "file dialog: %s is no file; cancelled\n", host.c_str());
        }
    } else {
        Chooser c;
        c.title = title ? title : "";
        c.pattern = pattern ? pattern : "*";
        chosen = c.run();
    }
    // The hook is called for cancelled choices too, with an empty string.
    if (s.fileHook) s.fileHook(chosen);
    return chosen;
}

void queueFileAnswer(const std::string& hostPath) { state().fileAnswers.push_back(hostPath); }
void setFileLogHook(void (*hook)(const std::string&)) { state().fileHook = hook; }

}  // namespace platform::dialog
