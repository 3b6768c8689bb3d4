// The equation shown on the stone guy: five columns (a, the operator, b,
// "=", the result). The operator column shows the operator picked on the
// palette until the answer is revealed, then the equation's own; the result
// shows only once revealed. A new equation comes in through a short
// animation: it replaces the shown one at the animation's special frame and
// "transitionFinished" fires when the animation loops.
//
// TVR1OperationsDisplay, the palette beneath, offers two operators (levels
// 1 and 2), three (level 3) or four (level 4); a click only changes the
// operator the equation shows.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxrect.h"
#include "framework/media/qxcolor.h"
#include "framework/media/qxtrinket.h"

class QXMemCanvas;
class QXTTFont;
class RAnimation;
class RSound;
class TVR1MagicEquation;

struct TVR1Equation {
    int16_t a = 0;
    int16_t b = 0;
    char op = ' ';  // '+', '-', '*', '/', ' ' for none yet
    int32_t revealed = 0;
};

// The operators of the palette columns 0 to 3.
extern const char paletteOperators[4];
extern QXColor equationTextColour;
extern QXColor paletteTextColour;

// The result on 16-bit values; false when there is none to show (a '/'
// by 0, or no operator).
bool equationResult(const TVR1Equation& e, int16_t& result);

class TVR1OperationsDisplay : public QXTrinket {
public:
    TVR1OperationsDisplay(const QXRect& rect, int32_t z, TVR1MagicEquation* equation);
    ~TVR1OperationsDisplay() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    void setHoverCursor() override;
    void onMouseDown() override;
    void draw() override;

    // 4 at level 4, 3 at level 3, else 2.
    static int32_t columnCount();
    // The operator of a click at x: its column, the last column for a click
    // right of it.
    char operatorAt(int32_t x) const;
    void drawInto(QXMemCanvas* canvas);

    TVR1MagicEquation* ownerEquation = nullptr;
    QXTTFont* font = nullptr;  // owned
};

class TVR1MagicEquation : public QXTrinket {
public:
    TVR1MagicEquation(const QXRect& bounds, const QXRect& paletteRect, int32_t z, const char symbols[4]);
    ~TVR1MagicEquation() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    void setHoverCursor() override;
    void draw() override;

    void setNextEquation(const TVR1Equation& e) { pendingEquation = e; }
    void startTransition();
    void applyNextEquation();
    void transitionDone();
    void showAnswer();
    void setChosenOperator(char op);
    // Setter of "nextEquation": a, the operator word, b.
    void readNextEquation(std::intptr_t text);
    void getNextEquation(std::intptr_t buffer);
    // The display character of an operator; 0 shows nothing.
    char symbolFor(char op) const;
    // What column 0 to 4 shows now ("" for an empty column).
    std::string columnText(int32_t column) const;
    void drawEquation(QXMemCanvas* canvas);

    static QXScriptableObject* create();

    char operatorSymbols[4] = {'+', '-', 'x', '/'};
    TVR1Equation currentEquation;
    TVR1Equation pendingEquation;
    TVR1OperationsDisplay* palette = nullptr;  // owned
    char chosenOperator = 0;
    QXTTFont* font = nullptr;             // owned
    RAnimation* transitionAnim = nullptr;  // owned
    RSound* transitionSound = nullptr;     // owned
};

// Registers "TVR1MagicEquation" and sets the two text colours (done once
// from this module's static initialiser).
void registerTVR1MagicEquationClass();
