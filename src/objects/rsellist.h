// RSelList: the sign-in screen's list of player names. A sorted list of at
// most 99 names of at most 16 characters with one highlighted line, into
// which the player types a new name or picks an existing one. The script
// feeds it names and typed keys; the list handles clicks on its lines and
// draws itself.
//
// Modes: 0 browsing, 1 the typed text is a prefix of the highlighted entry,
// 2 the typed text stands as a new entry at its sorted place, 3 a started
// name is edited (entryIsValid says whether it is unique).
#pragma once

#include <cstdint>

#include "framework/media/qxcolor.h"
#include "framework/media/qxtrinket.h"

class QXFont;

class RSelList : public QXTrinket {
public:
    static constexpr int32_t kMaxEntries = 99;
    static constexpr int32_t kNameLength = 16;

    RSelList(int32_t x, int32_t y, int32_t width, int32_t height, QXTrinketWindow* window);
    ~RSelList() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    void setHoverCursor() override;
    void onMouseDown() override;
    void onDoubleClick() override;
    void draw() override;

    // Operations (the script methods of the same names).
    void addChar(char c);
    void deleteChar();
    void startNewEntry();
    void deleteEntry();
    // Refuses (script error) a name over 16 characters.
    void addListEntry(const char* name);
    void moveHighlightDown();
    void moveHighlightUp();
    void scrollListLineDown();
    void scrollListLineUp();
    void scrollListPageDown();
    void scrollListPageUp();
    // Mode 0: highlights the first entry starting with the text (its first
    // 16 characters).
    void selectByPrefix(const char* text);
    // Replaces the font (owned); lineHeight follows.
    void setListFont(QXFont* font);
    // The line (0 = first visible) under a point inside the list.
    int32_t lineAt(const QXPoint& point);

    QXColor highlightedBackgroundColor{0, 0, 0, 3};
    QXColor listBackgroundColor{0, 0, 0, 0};
    QXColor matchedTextColor{0, 0, 0, 1};
    QXColor normalTextColor{0, 0, 0, 3};
    QXColor selectedTextColor{0, 0, 0, 4};
    QXFont* font = nullptr;  // owned
    int32_t mode = 0;
    int32_t entryIsValid = 0;
    int32_t notifyDeleted = 0;
    int32_t highlight = 0;
    int32_t top = 0;
    int32_t lineHeight = 0;
    int32_t count = 0;
    int32_t visibleLines = 3;
    int32_t cursorNumber = 1925;
    char typed[kNameLength + 1] = {};
    char entries[kMaxEntries][kNameLength + 1] = {};
    char deleted[kNameLength + 1] = {};

private:
    void changed();  // marks the whole list for redrawing
    void centre();
    bool outsideView() const;
    void insertAt(int32_t index, const char* name);
    void removeAt(int32_t index);
    // First index whose entry starts with text; -1 when none (skipping `except`).
    int32_t firstPrefixMatch(const char* text, int32_t except = -1) const;
    bool uniqueTyped() const;
    int32_t typedLength() const;
    void drawLine(QXFont* f, int32_t k, const char* text, const QXColor& colour);

public:
    // Script member bodies.
    void addCharText();
    void addListEntryText();
    void getCurrentEntry(std::intptr_t buffer);
    void setCurrentEntry(std::intptr_t text);
    void getDeletedEntry(std::intptr_t buffer);
    void getTextFont(std::intptr_t buffer);
    void setTextFont(std::intptr_t text);
    void getTextFontId(std::intptr_t buffer);
    void setTextFontId(std::intptr_t text);
    void getTextSize(std::intptr_t buffer);
    void setTextSize(std::intptr_t text);
    void getTextStyle(std::intptr_t buffer);
    void setTextStyle(std::intptr_t text);
    void getVisibleLines(std::intptr_t buffer);
    void setVisibleLines(std::intptr_t text);
    void getCursor(std::intptr_t buffer);
    void setCursor(std::intptr_t text);
    void scriptSetFont();

private:
    int32_t fontId_ = 0;
};
