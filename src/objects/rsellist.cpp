/*
 * Keeps names in fixed slots and turns typed characters, clicks and script calls into changes of a
 * highlighted index, a scroll offset and a mode. addChar and deleteChar move between the modes:
 * they look the typed text up among the slots and add or drop a provisional slot as it stops or
 * starts matching another name. The browsing methods work only in mode 0, in which the typed text
 * is empty. insertAt and removeAt shift slots without touching highlight or top, so their callers
 * correct those and call centre when the highlight has left the view. draw paints from the same
 * fields after changed() has asked for it.
 */
#include "objects/rsellist.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/qxdll16.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxtwindow.h"
#include "objects/objtext.h"
#include "runtime/alerts.h"
#include "runtime/cursorkeeper.h"
#include "runtime/helpers.h"

namespace {

using objtext::FnLink;

// An empty text matches every entry, because strncmp over 0 characters gives 0. A search for it
// therefore stops at the first entry.
bool startsWith(const char* entry, const char* text) { return std::strncmp(entry, text, std::strlen(text)) == 0; }

// The size handed on counts the terminating zero, 17 bytes for 16 characters, so the destination
// must be a buffer of at least that size.
void copyName(char* destination, const char* source) {
    copyBounded(destination, RSelList::kNameLength + 1, source);
}

// The caller owns the returned font; setListFont takes it over. The stream is a local that ends
// with this call, so the font cannot go on reading from it afterwards.
QXFont* bitmapFontFromLibrary(int32_t number) {
    char path[256];
    std::snprintf(path, sizeof path, "%s\\font.dll", fontsFolder());
    QXIStreamDLL16 stream(static_cast<uint16_t>(number), "NFNT", path, QXIStream::kWhole);
    return new QXNFNTFont(&stream);
}

// The right and bottom edges are outside: a list at x 10 with width 100 takes points from 10 to
// 109.
bool inside(const QXRect& r, const QXPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Guards the casts to QXTTFont in setTextSize and setTextStyle; a null font counts as not
// TrueType.
bool isTrueType(QXFont* f) { return f && f->kindTag() == QXTTFont::classTag; }

}  // namespace

RSelList::RSelList(int32_t x, int32_t y, int32_t width, int32_t height, QXTrinketWindow* w) : QXTrinket(w, 2) {
    movable = 0;
    touchy = 1;
    rect = QXRect{x, y, x + width, y + height};
    // font is still null here, so the delete in setListFont does nothing. From this call on
    // lineHeight is at least 1.
    setListFont(new QXSysFont);
}

RSelList::~RSelList() {
    // The offscreen canvas holds a plain pointer to its current font, so it is moved to its
    // default font before ours is deleted.
    if (window && window->offscreen && window->offscreen->font == font)
        window->offscreen->font = window->offscreen->defaultFont;
    delete font;
}

// The old font is deleted before the new one is stored, so the font already in use must not be
// passed in again. Null is accepted: draw then falls back to the canvas's default font. lineHeight
// is kept at 1 or more because lineAt divides by it.
void RSelList::setListFont(QXFont* f) {
    delete font;
    font = f;
    lineHeight = font ? font->ascent() + font->descent() + font->leading() : 0;
    if (lineHeight <= 0) lineHeight = 1;
    changed();
}

void RSelList::changed() { markDirty(); }

// ---- positions ---------------------------------------------------------------

void RSelList::centre() {
    // Puts the highlight on the middle line where the ends of the list allow it. With 3 visible
    // lines, 9 entries and highlight 8, top becomes 7 and is cut to 6. The test against 0 has to
    // come last, since count - visibleLines is negative for a list shorter than the view.
    top = highlight - visibleLines / 2;
    if (top > count - visibleLines) top = count - visibleLines;
    if (top < 0) top = 0;
}

// The view covers the indexes from top up to, but not including, top + visibleLines.
bool RSelList::outsideView() const { return highlight < top || highlight >= top + visibleLines; }

// The caller must have checked that count is below kMaxEntries. Slots are shifted from the end
// downwards so that none is overwritten before it is copied. The name must not point into the
// slots being shifted, as it is read only after the move.
void RSelList::insertAt(int32_t index, const char* name) {
    for (int32_t i = count; i > index; --i) std::memcpy(entries[i], entries[i - 1], kNameLength + 1);
    copyName(entries[index], name);
    ++count;
}

// An index outside the list is ignored. highlight and top stay as they were and may now point past
// the end, which the callers put right.
void RSelList::removeAt(int32_t index) {
    if (index < 0 || index >= count) return;
    for (int32_t i = index; i < count - 1; ++i) std::memcpy(entries[i], entries[i + 1], kNameLength + 1);
    std::memset(entries[count - 1], 0, kNameLength + 1);
    --count;
}

int32_t RSelList::firstPrefixMatch(const char* text, int32_t except) const {
    for (int32_t i = 0; i < count; ++i)
        if (i != except && startsWith(entries[i], text)) return i;
    return -1;
}

// The highlighted entry is left out of the comparison because in mode 3 it holds the typed text
// itself. The comparison is case-sensitive.
bool RSelList::uniqueTyped() const {
    for (int32_t i = 0; i < count; ++i)
        if (i != highlight && std::strcmp(entries[i], typed) == 0) return false;
    return true;
}

int32_t RSelList::typedLength() const { return static_cast<int32_t>(std::strlen(typed)); }

// ---- typing ------------------------------------------------------------------

void RSelList::addChar(char c) {
    const int32_t n = typedLength();
    if (c == 0 || n >= kNameLength) return;
    // A position is a word start at the beginning or after a space. Spaces are refused there, so a
    // name neither begins with a space nor holds two in a row, and small letters a to z become
    // capitals: "anna li" is stored as "Anna Li".
    const bool wordStart = n == 0 || typed[n - 1] == ' ';
    if (c == ' ' && wordStart) return;
    if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    typed[n] = c;
    typed[n + 1] = 0;
    if (mode == 0 || mode == 1) {
        const size_t len = std::strlen(typed);
        // The entries are in strcmp order, so the first one whose opening characters are not below
        // the typed text is either the first match or the place where the text belongs.
        int32_t i = 0;
        while (i < count && std::strncmp(entries[i], typed, len) < 0) ++i;
        if (count == 0 || i >= count || !startsWith(entries[i], typed)) {
            if (count >= kMaxEntries) {
                // Takes the new character back, so the typed text still agrees with the unchanged
                // list and mode.
                typed[n] = 0;
                trigger("listFull");
                return;
            }
            // Nothing matches, so the typed text becomes a provisional entry. For "Bo" between
            // "Ann" and "Carl", i is 1. Further letters only lengthen a text that no other entry
            // started with, so they can be written into the slot without moving it.
            mode = 2;
            highlight = i;
            insertAt(i, typed);
        } else {
            mode = 1;
            highlight = i;
        }
        if (outsideView()) centre();
        entryIsValid = 1;
        changed();
    } else if (mode == 2) {
        copyName(entries[highlight], typed);
        changed();
    } else if (mode == 3) {
        copyName(entries[highlight], typed);
        // An edited name may equal another entry for a while, for instance "Ann" on the way to
        // "Anna"; the flag is worked out afresh at each key.
        entryIsValid = uniqueTyped() ? 1 : 0;
        changed();
    }
}

// Undoes addChar by one character. The emptied text is dealt with apart in every mode, because a
// prefix search for it would match whatever entry comes first. In mode 3 a call with nothing typed
// gives up the started entry.
void RSelList::deleteChar() {
    const int32_t n = typedLength();
    if (n > 0) typed[n - 1] = 0;
    const bool empty = typed[0] == 0;
    switch (mode) {
    case 1:
        if (empty) {
            mode = 0;
        } else {
            // A shorter text can match an earlier entry: going from "An" to "A" may move the
            // highlight from "Anna" up to "Abe".
            const int32_t j = firstPrefixMatch(typed);
            if (j >= 0) highlight = j;
            if (outsideView()) centre();
            entryIsValid = count >= 1 ? 1 : 0;
        }
        changed();
        break;
    case 2:
        if (empty) {
            mode = 0;
            removeAt(highlight);
            top = 0;
            highlight = 0;
            entryIsValid = count >= 1 ? 1 : 0;
        } else {
            // The provisional entry would match its own text, so it is skipped. If another entry
            // now starts with the shorter text, the provisional one is dropped and the list
            // returns to mode 1.
            const int32_t j = firstPrefixMatch(typed, highlight);
            if (j >= 0) {
                mode = 1;
                const int32_t removed = highlight;
                removeAt(removed);
                // Removal moves later entries up by one. With "Ba" provisional at 0 and "Ben" at
                // 1, deleting the "a" finds j = 1, and "Ben" then stands at 0.
                highlight = j > removed ? j - 1 : j;
                if (outsideView() || top > count - visibleLines) centre();
            } else {
                copyName(entries[highlight], typed);
            }
            entryIsValid = 1;
        }
        changed();
        break;
    case 3:
        if (empty) {
            mode = 0;
            removeAt(highlight);
            // When the last entry was removed, the highlight steps back to the new last one. In an
            // emptied list it stays 0 and does not become -1.
            if (highlight == count && count > 0) --highlight;
            if (outsideView() || top > count - visibleLines) centre();
            entryIsValid = count >= 1 ? 1 : 0;
        } else {
            copyName(entries[highlight], typed);
            entryIsValid = uniqueTyped() ? 1 : 0;
        }
        changed();
        break;
    default:
        break;
    }
}

// Turns the present state into mode 3. From browsing it adds an empty entry at the top, from a
// prefix match it adds the typed text as an entry of its own, and from mode 2 it keeps the entry
// already there. A call while already in mode 3 does nothing.
void RSelList::startNewEntry() {
    switch (mode) {
    case 0:
        if (count >= kMaxEntries) {
            trigger("listFull");
            return;
        }
        mode = 3;
        highlight = 0;
        insertAt(0, "");
        top = 0;
        entryIsValid = 0;
        changed();
        break;
    case 1:
        if (count >= kMaxEntries) {
            trigger("listFull");
            return;
        }
        mode = 3;
        // This must be computed before the insertion, which puts the typed text into the
        // highlighted slot. Comparing with this one entry is enough, since an exact match sorts
        // before the longer names that share the prefix.
        entryIsValid = std::strcmp(entries[highlight], typed) != 0 ? 1 : 0;
        // The typed text is a prefix of the highlighted entry and so sorts in front of it;
        // highlight now means the new entry and the old one moves down.
        insertAt(highlight, typed);
        changed();
        break;
    case 2:
        mode = 3;
        break;
    default:
        break;
    }
}

void RSelList::deleteEntry() {
    if (count == 0) return;
    if (mode == 0 || mode == 1) {
        // The name is copied before removeAt overwrites its slot. In modes 2 and 3 the entry was
        // still being typed, so no deleted name is reported and deletedEntry reads as empty.
        copyName(deleted, entries[highlight]);
        notifyDeleted = 1;
    } else {
        notifyDeleted = 0;
    }
    removeAt(highlight);
    mode = 0;
    if (highlight == count && count > 0) --highlight;
    if (outsideView() || top > count - visibleLines) centre();
    typed[0] = 0;
    entryIsValid = count >= 1 ? 1 : 0;
    changed();
}

void RSelList::addListEntry(const char* name) {
    if (!name) name = "";
    if (std::strlen(name) > static_cast<size_t>(kNameLength)) {
        reportScriptError("RSelList: the name \"%s\" is longer than %d characters", name, kNameLength);
        return;
    }
    if (count >= kMaxEntries) {
        trigger("listFull");
        return;
    }
    // An equal name does not stop the insertion; the new copy goes in front of the old one.
    int32_t i = 0;
    while (i < count && std::strcmp(entries[i], name) < 0) ++i;
    insertAt(i, name);
    // In the other modes the flag describes the text being typed and is left alone.
    if (mode == 0) entryIsValid = 1;
    if (count <= visibleLines || (i >= top && i < top + visibleLines)) changed();
}

// ---- browsing ------------------------------------------------------------------

void RSelList::moveHighlightDown() {
    if (mode != 0 || highlight >= count - 1) return;
    ++highlight;
    // Leaving the view centres the highlight and does not scroll by one line: with 3 visible lines
    // of 9 entries and top 0, moving to entry 3 sets top to 2.
    if (highlight == top + visibleLines) centre();
    typed[0] = 0;
    changed();
}

void RSelList::moveHighlightUp() {
    if (mode != 0 || highlight <= 0) return;
    --highlight;
    if (highlight < top) centre();
    typed[0] = 0;
    changed();
}

void RSelList::scrollListLineDown() {
    if (mode != 0 || top >= count - visibleLines) return;
    ++top;
    // Scrolling takes the highlight along at the edge, so that the selected entry remains visible.
    if (highlight < top) highlight = top;
    changed();
}

void RSelList::scrollListLineUp() {
    if (mode != 0 || top <= 0) return;
    --top;
    // After the step this index is the first one below the view. With 3 lines, top 2 and highlight
    // 4, top becomes 1 and highlight 3.
    if (highlight == top + visibleLines) --highlight;
    changed();
}

void RSelList::scrollListPageDown() {
    if (mode != 0 || top >= count - visibleLines) return;
    top += visibleLines;
    // The last page stays full: with 10 entries, 3 lines and top 6, the step to 9 is cut back to
    // 7.
    if (top > count - visibleLines) top = count - visibleLines;
    if (highlight < top) highlight = top;
    changed();
}

void RSelList::scrollListPageUp() {
    if (mode != 0 || top <= 0) return;
    top -= visibleLines;
    if (top < 0) top = 0;
    if (highlight >= top + visibleLines) highlight = top + visibleLines - 1;
    changed();
}

void RSelList::selectByPrefix(const char* text) {
    if (mode != 0) return;
    char cut[kNameLength + 1];
    // Entries hold at most 16 characters, so a longer text could never match unless it is cut
    // first.
    copyName(cut, text ? text : "");
    const int32_t j = firstPrefixMatch(cut);
    if (j < 0) {
        highlight = 0;
        return;
    }
    highlight = j;
    centre();
    changed();
}

// ---- mouse -------------------------------------------------------------------------

int32_t RSelList::lineAt(const QXPoint& p) {
    const int32_t descent = font ? font->descent() : 0;
    return (p.y - rect.top - descent) / lineHeight;
}

void RSelList::onMouseDown() {
    // In modes 2 and 3 the highlighted entry is the one being typed, so clicks are ignored until
    // that is finished or given up.
    if (mode != 0 && mode != 1) return;
    const QXPoint p = currentEventPoint();
    if (!inside(rect, p)) return;
    const int32_t line = lineAt(p);
    if (line < 0 || line >= visibleLines || line >= count || top + line >= count) return;
    mode = 0;
    highlight = top + line;
    typed[0] = 0;
    changed();
}

void RSelList::onDoubleClick() {
    if (mode != 0 && mode != 1) return;
    const QXPoint p = currentEventPoint();
    if (!inside(rect, p)) return;
    const int32_t line = lineAt(p);
    if (line < 0 || line >= visibleLines || line >= count || top + line >= count) return;
    // The highlight is not moved here; a handler that reads currentEntry gets whichever entry is
    // highlighted at that moment.
    trigger("entrySelected");
}

void RSelList::setHoverCursor() {
    if (gCursorKeeper && window && window->canvas) window->canvas->setCursor(gCursorKeeper->getCursor(cursorNumber));
}

// ---- drawing -----------------------------------------------------------------------

void RSelList::drawLine(QXFont* f, int32_t k, const char* text, const QXColor& colour) {
    // draw has already checked the window and its offscreen canvas. The font is left set on the
    // canvas until draw puts the former one back.
    QXMemCanvas* c = window->offscreen;
    c->font = f;
    c->textColor = colour;
    c->drawText(rect.left + 10, rect.top + (k + 1) * lineHeight, text);
}

void RSelList::draw() {
    if (!window || !window->offscreen) return;
    QXMemCanvas* c = window->offscreen;
    QXFont* previousFont = c->font;
    const int32_t previousFrame = c->frameOn, previousFill = c->fillOn;
    c->fillOn = 1;
    c->frameOn = 0;
    c->fillColor = listBackgroundColor;
    c->drawRect(rect);
    QXFont* f = font ? font : static_cast<QXFont*>(c->defaultFont);
    const int32_t descent = f ? f->descent() : 0;
    for (int32_t k = 0; k < visibleLines; ++k) {
        const int32_t i = top + k;
        if (i == highlight) {
            // The band is shifted down by the descent to take in the parts of letters below the
            // line at which the text is placed. That can push the last band past the bottom of the
            // list, so it is clipped to rect. It is painted even where no entry stands, as in an
            // empty list.
            QXRect band{rect.left, rect.top + descent + k * lineHeight, rect.right,
                        rect.top + descent + (k + 1) * lineHeight};
            band = band & rect;
            if (!band.isEmpty() && band.hasArea()) {
                c->fillColor = highlightedBackgroundColor;
                c->drawRect(band);
            }
            if (i < count) {
                if (mode == 0) {
                    drawLine(f, k, entries[i], selectedTextColor);
                } else if (mode == 1) {
                    drawLine(f, k, entries[i], selectedTextColor);
                    // The typed text is a prefix of the entry and starts at the same point, so
                    // drawing it on top recolours just the matched letters.
                    drawLine(f, k, typed, matchedTextColor);
                } else {
                    drawLine(f, k, entries[i], matchedTextColor);
                }
            }
        } else if (i < count) {
            drawLine(f, k, entries[i], normalTextColor);
        }
    }
    c->font = previousFont;
    c->frameOn = previousFrame;
    c->fillOn = previousFill;
}

// ---- script members -------------------------------------------------------------

void RSelList::addCharText() { addChar(nextArg()[0]); }
// The argument goes on unchecked; addListEntry does the tests for null, length and room.
void RSelList::addListEntryText() { addListEntry(nextArg()); }

// The script gets an empty text while the entry is not valid, for example while an edited name
// duplicates another.
void RSelList::getCurrentEntry(std::intptr_t buffer) {
    objtext::put(buffer, entryIsValid && highlight < count ? entries[highlight] : "");
}
void RSelList::setCurrentEntry(std::intptr_t text) { selectByPrefix(objtext::text(text)); }
void RSelList::getDeletedEntry(std::intptr_t buffer) { objtext::put(buffer, notifyDeleted ? deleted : ""); }

void RSelList::getTextFont(std::intptr_t buffer) { objtext::put(buffer, font && font->face ? font->face : ""); }
// A new font always starts at size 16 and style 0, so a script has to set textSize and textStyle
// after textFont.
void RSelList::setTextFont(std::intptr_t text) {
    auto* f = new QXTTFont(objtext::text(text), nullptr, nullptr, nullptr);
    f->setSize(16);
    f->setStyle(0);
    setListFont(f);
}
void RSelList::getTextFontId(std::intptr_t buffer) { objtext::put(buffer, fontId_); }
void RSelList::setTextFontId(std::intptr_t text) {
    fontId_ = objtext::number(text);
    setListFont(bitmapFontFromLibrary(fontId_));
}
void RSelList::getTextSize(std::intptr_t buffer) { objtext::put(buffer, font ? font->size() : 0); }
// Only a TrueType font can be resized; with a bitmap font the call does nothing. The line height
// is recomputed as in setListFont, otherwise clicks and drawing would use the old spacing.
void RSelList::setTextSize(std::intptr_t text) {
    const int32_t v = objtext::number(text);
    if (v <= 0 || !isTrueType(font)) return;
    static_cast<QXTTFont*>(font)->setSize(v);
    lineHeight = font->ascent() + font->descent() + font->leading();
    if (lineHeight <= 0) lineHeight = 1;
    changed();
}
void RSelList::getTextStyle(std::intptr_t buffer) { objtext::put(buffer, font ? font->style() : 0); }
void RSelList::setTextStyle(std::intptr_t text) {
    const int32_t v = objtext::number(text);
    if (v <= 0 || !isTrueType(font)) return;
    static_cast<QXTTFont*>(font)->setStyle(v);
    lineHeight = font->ascent() + font->descent() + font->leading();
    if (lineHeight <= 0) lineHeight = 1;
    changed();
}
void RSelList::getVisibleLines(std::intptr_t buffer) { objtext::put(buffer, visibleLines); }
void RSelList::setVisibleLines(std::intptr_t text) {
    const int32_t v = objtext::number(text);
    // Zero and negative values are refused, since paging moves by this number and the view needs
    // at least one line.
    if (v <= 0) return;
    visibleLines = v;
    changed();
}
void RSelList::getCursor(std::intptr_t buffer) { objtext::put(buffer, cursorNumber); }
void RSelList::setCursor(std::intptr_t text) { cursorNumber = objtext::number(text); }

void RSelList::scriptSetFont() {
    // Both arguments are copied into strings, so the face does not depend on what the second
    // nextArg call does with its buffer.
    const std::string face = nextArg();
    const std::string file = nextArg();
    const char* folder = fontsFolder();
    auto* f = new QXTTFont(face.c_str(), file.empty() ? nullptr : file.c_str(), folder, folder);
    f->setSize(16);
    f->setStyle(0);
    setListFont(f);
}

void RSelList::declareMembers() {
    using objtext::addReadOnlyNumber;
    // The "can" properties repeat the guards of the methods they speak for, so a change to one
    // needs the same change in the other.
    addReadOnlyNumber(this, "canAddChar", [this] { return typedLength() < kNameLength ? 1 : 0; });
    // True in mode 3 even with nothing typed, because deleteChar then removes the started entry.
    addReadOnlyNumber(this, "canDeleteChar", [this] { return mode == 3 || typed[0] ? 1 : 0; });
    addReadOnlyNumber(this, "canMoveHighlightDown", [this] { return mode == 0 && highlight < count - 1 ? 1 : 0; });
    addReadOnlyNumber(this, "canMoveHighlightUp", [this] { return mode == 0 && highlight > 0 ? 1 : 0; });
    addReadOnlyNumber(this, "canScrollListDown", [this] { return mode == 0 && top < count - visibleLines ? 1 : 0; });
    addReadOnlyNumber(this, "canScrollListUp", [this] { return mode == 0 && top > 0 ? 1 : 0; });
    const QXLinkToObj<RSelList> setEntry(this, &RSelList::setCurrentEntry);
    const QXLinkToObj<RSelList> getEntry(this, &RSelList::getCurrentEntry);
    addDataProperty("currentEntry", &setEntry, &getEntry);
    // Writing deletedEntry from a script is accepted and has no effect.
    const FnLink ignore([](std::intptr_t) {});
    const QXLinkToObj<RSelList> getDeleted(this, &RSelList::getDeletedEntry);
    addDataProperty("deletedEntry", &ignore, &getDeleted);
    addReadOnlyNumber(this, "entryIsNew", [this] { return mode == 2 || mode == 3 ? 1 : 0; });
    addReadOnlyNumber(this, "entryIsValid", [this] { return entryIsValid; });
    // The member pointer lets one pair of links serve all five colours, which scripts read and
    // write as palette indexes.
    auto colour = [this](const char* name, QXColor RSelList::*field) {
        const FnLink set([this, field](std::intptr_t t) {
            (this->*field) = QXColor(0, 0, 0, objtext::number(t));
            changed();
        });
        const FnLink get([this, field](std::intptr_t b) { objtext::put(b, (this->*field).index); });
        addDataProperty(name, &set, &get);
    };
    colour("highlightedBackgroundColor", &RSelList::highlightedBackgroundColor);
    colour("listBackgroundColor", &RSelList::listBackgroundColor);
    addReadOnlyNumber(this, "listIsFull", [this] { return count >= kMaxEntries ? 1 : 0; });
    colour("matchedTextColor", &RSelList::matchedTextColor);
    colour("normalTextColor", &RSelList::normalTextColor);
    addReadOnlyNumber(this, "notifyDeleted", [this] { return notifyDeleted; });
    colour("selectedTextColor", &RSelList::selectedTextColor);
    auto data = [this](const char* name, void (RSelList::*set)(std::intptr_t), void (RSelList::*get)(std::intptr_t)) {
        const QXLinkToObj<RSelList> s(this, set), g(this, get);
        addDataProperty(name, &s, &g);
    };
    data("textFont", &RSelList::setTextFont, &RSelList::getTextFont);
    data("textFontID", &RSelList::setTextFontId, &RSelList::getTextFontId);
    data("textSize", &RSelList::setTextSize, &RSelList::getTextSize);
    data("textStyle", &RSelList::setTextStyle, &RSelList::getTextStyle);
    data("visibleLines", &RSelList::setVisibleLines, &RSelList::getVisibleLines);
    data("cursor", &RSelList::setCursor, &RSelList::getCursor);
    auto method = [this](const char* name, void (RSelList::*m)()) {
        const QXLinkToObj<RSelList> l(this, m);
        addMethodProperty(name, &l);
    };
    method("setFont", &RSelList::scriptSetFont);
    method("addChar", &RSelList::addCharText);
    method("addListEntry", &RSelList::addListEntryText);
    method("deleteChar", &RSelList::deleteChar);
    method("deleteEntry", &RSelList::deleteEntry);
    method("moveHighlightDown", &RSelList::moveHighlightDown);
    method("moveHighlightUp", &RSelList::moveHighlightUp);
    method("scrollListLineDown", &RSelList::scrollListLineDown);
    method("scrollListLineUp", &RSelList::scrollListLineUp);
    method("scrollListPageDown", &RSelList::scrollListPageDown);
    method("scrollListPageUp", &RSelList::scrollListPageUp);
    method("startNewEntry", &RSelList::startNewEntry);
    addEventProperty("entrySelected");
    addEventProperty("listFull");
}

namespace {

QXScriptableObject* makeSelList() {
    // Separate statements fix the order in which the arguments are taken; inside one call's
    // argument list C++ would leave it open.
    const int32_t x = objtext::nextNumber();
    const int32_t y = objtext::nextNumber();
    const int32_t w = objtext::nextNumber();
    const int32_t h = objtext::nextNumber();
    if (!gameWindow) return nullptr;
    return new RSelList(x, y, w, h, gameWindow);
}

QXSR selListClass("RSelList", makeSelList);

}  // namespace
