// RPuzzleText: a clue text of a drag-the-answer puzzle in a rectangle
// ("RPuzzleText" id, x1, y1, x2, y2, z, hide on solve). The puzzle sets its
// text from the drawn data set (centred in the rectangle when the
// puzzle-text centring is on) and hides it at solve time when marked.
// Every live text is in RPuzzleText::all, the newest first.
#pragma once

#include <cstdint>
#include <string>

#include "engine/qxscriptable.h"
#include "framework/core/qxlist.h"
#include "framework/core/qxrect.h"

class RText;

class RPuzzleText : public QXScriptableObject {
public:
    RPuzzleText(int32_t id, const QXRect& rect, int32_t z, int32_t hideOnSolve);
    ~RPuzzleText() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}

    static QXScriptableObject* create();
    static RPuzzleText* find(int32_t id);
    static void setFont(const char* face, const char* file, int32_t size, int32_t colour);
    static void setBitmapFont(int32_t number, int32_t colour);

    // A new text object of the text, shown.
    void setText(const char* text);
    const char* text() const { return hasText_ ? text_.c_str() : nullptr; }
    void show();
    void hide();

    QXRect rect = QXRect::emptyRect;
    int32_t id = 0;
    RText* textObject = nullptr;  // owned
    int32_t z = 0;
    int32_t hideOnSolve = 0;
    QXPoint textAnchor{0, 0};

    static QXList<RPuzzleText> all;

private:
    std::string text_;
    bool hasText_ = false;
};
