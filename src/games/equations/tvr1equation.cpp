/*
 * Shows an arithmetic equation in five columns together with a strip of operators the player can
 * click. A click on the strip hands the operator of that column to the owning equation, which
 * shows it until the answer is revealed. A new equation waits in pendingEquation until a link of
 * the transition animation copies it into currentEquation, and a second link ends the transition
 * and fires transitionFinished. Both trinkets draw into their window's offscreen canvas and
 * restore the font and colour they change there. A static object at the end registers the class
 * with the script engine.
 */
#include "games/equations/tvr1equation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxtwindow.h"
#include "games/equations/tvr1shared.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/cursorkeeper.h"
#include "runtime/eventq.h"

// The order is shared with operatorSymbols and symbolFor, so index 2 must stay multiplication in
// all three. Lower levels drop entries from the right.
const char paletteOperators[4] = {'+', '-', '*', '/'};
QXColor equationTextColour;
QXColor paletteTextColour;

namespace {

void setCursorOf(QXTrinket* t, int32_t id) {
    if (t->window && t->window->canvas && gCursorKeeper) t->window->canvas->setCursor(gCursorKeeper->getCursor(id));
}

// Text centred on x with its baseline at y.
void centredText(QXMemCanvas* canvas, QXFont* font, int32_t x, int32_t y, const char* text) {
    canvas->drawText(x - font->textWidth(text) / 2, y, text);
}

}  // namespace

// The arithmetic is done in int and then cut to 16 bits, so 300 * 300 = 90000 comes out as 24464.
// Division drops the remainder: 7 / 2 gives 3. When it returns false, result is left as it was.
bool equationResult(const TVR1Equation& e, int16_t& result) {
    switch (e.op) {
    case '*': result = int16_t(e.a * e.b); return true;
    case '+': result = int16_t(e.a + e.b); return true;
    case '-': result = int16_t(e.a - e.b); return true;
    case '/':
        if (e.b == 0) return false;
        result = int16_t(e.a / e.b);
        return true;
    default: return false;
    }
}

// ---- the palette -------------------------------------------------------------

TVR1OperationsDisplay::TVR1OperationsDisplay(const QXRect& r, int32_t z, TVR1MagicEquation* equation)
    : QXTrinket(gameWindow, 1), ownerEquation(equation) {
    rect = r;
    setZ(z);
    invalidate();
    setMovable(0);
    setTouchy(1);
    redrawMode = 1;
    font = makeEquationFont(24);
}

TVR1OperationsDisplay::~TVR1OperationsDisplay() { delete font; }

void TVR1OperationsDisplay::setHoverCursor() { setCursorOf(this, 1925); }

int32_t TVR1OperationsDisplay::columnCount() {
    const int16_t level = equationLevel();
    return level == 4 ? 4 : level == 3 ? 3 : 2;
}

char TVR1OperationsDisplay::operatorAt(int32_t x) const {
    const int32_t count = columnCount();
    // This must stay the same width as in drawInto, or clicks would pick a neighbour of the drawn
    // operator. With a width of 81 and two columns, w is 40; a click 80 to the right gives column
    // 2, which is pulled back to 1.
    const int32_t w = int16_t(rect.width() / count);
    // Keeps the division below from dividing by zero when the rectangle is narrower than its
    // columns.
    if (w <= 0) return paletteOperators[0];
    int32_t column = (x - rect.left) / w;
    if (column < 0) column = 0;
    if (column >= count) column = count - 1;
    return paletteOperators[column];
}

void TVR1OperationsDisplay::onMouseDown() {
    // Passes on the arithmetic operator, not the character drawn, because symbolFor and the answer
    // logic work on '*' and not on 'x'.
    if (ownerEquation) ownerEquation->setChosenOperator(operatorAt(currentEventPoint().x));
}

void TVR1OperationsDisplay::draw() {
    if (window && window->offscreen) drawInto(window->offscreen);
}

// The canvas is shared with other drawing, so its font and colour are saved first and put back at
// the end.
void TVR1OperationsDisplay::drawInto(QXMemCanvas* canvas) {
    if (!ownerEquation) return;
    const int16_t level = equationLevel();
    const int32_t count = columnCount();
    QXFont* previousFont = canvas->font;
    const QXColor previousColour = canvas->textColor;
    canvas->font = font;
    canvas->textColor = paletteTextColour;
    const int32_t w = int16_t(rect.width() / count);
    const int32_t y = (font->ascent() + rect.top + rect.bottom) / 2 - 5;
    for (int32_t i = 0; i < 4; ++i) {
        // Skips the same columns that columnCount leaves out. At level 2 only i = 0 and 1 are
        // drawn, which fills the two columns the width was divided into.
        if ((i == 2 && level <= 2) || (i == 3 && level <= 3)) continue;
        const char text[2] = {ownerEquation->operatorSymbols[i], '\0'};
        if (text[0]) centredText(canvas, font, rect.left + w / 2 + i * w, y, text);
    }
    canvas->font = previousFont;
    canvas->textColor = previousColour;
}

// ---- the equation ------------------------------------------------------------

TVR1MagicEquation::TVR1MagicEquation(const QXRect& bounds, const QXRect& paletteRect, int32_t z,
                                     const char symbols[4])
    : QXTrinket(gameWindow, 1) {
    transitionAnim = new RAnimation(9133, 11111, 11111);
    QXScriptableObject::setClass(transitionAnim, "RAnimation");
    transitionAnim->setZ(z + 1);
    transitionAnim->hide();
    rect = bounds;
    setZ(z);
    setMovable(0);
    redrawMode = 1;
    // Copies exactly four characters with no terminator, so the caller must pass an array of at
    // least four.
    std::memcpy(operatorSymbols, symbols, 4);
    palette = new TVR1OperationsDisplay(paletteRect, z, this);
    transitionSound = new RSound(9132, -1);
    font = makeEquationFont(18);
}

TVR1MagicEquation::~TVR1MagicEquation() {
    // Comes before the deletes because the animation's links lead to applyNextEquation and
    // transitionDone, which use the palette and the animation.
    EventQ::cancelLinksTo(this);
    delete palette;
    delete font;
    delete transitionAnim;
    delete transitionSound;
}

void TVR1MagicEquation::declareMembers() {
    addEventProperty("transitionFinished");
    const QXLinkToObj<TVR1MagicEquation> start(this, &TVR1MagicEquation::startTransition),
        answer(this, &TVR1MagicEquation::showAnswer), setter(this, &TVR1MagicEquation::readNextEquation),
        getter(this, &TVR1MagicEquation::getNextEquation);
    addMethodProperty("startTransition", &start);
    addMethodProperty("showAnswer", &answer);
    addDataProperty("nextEquation", &setter, &getter);
}

void TVR1MagicEquation::setHoverCursor() { setCursorOf(this, 1924); }

// Rewinds first so that a second transition starts from the beginning, and sets both links before
// play so that neither can be missed.
void TVR1MagicEquation::startTransition() {
    if (transitionSound) transitionSound->play();
    transitionAnim->rewind();
    transitionAnim->show();
    const QXLinkToObj<TVR1MagicEquation> apply(this, &TVR1MagicEquation::applyNextEquation),
        done(this, &TVR1MagicEquation::transitionDone);
    transitionAnim->setSpecialLink(&apply);
    transitionAnim->setLoopLink(&done);
    transitionAnim->play();
}

// Runs from the animation's special link, but can also be called directly to show an equation
// without a transition. Clearing chosenOperator empties the operator column until the player picks
// again.
void TVR1MagicEquation::applyNextEquation() {
    currentEquation = pendingEquation;
    chosenOperator = 0;
    invalidate();
    palette->invalidate();
}

void TVR1MagicEquation::transitionDone() {
    transitionAnim->hide();
    invalidate();
    trigger("transitionFinished");
}

void TVR1MagicEquation::showAnswer() {
    currentEquation.revealed = 1;
    invalidate();
}

void TVR1MagicEquation::setChosenOperator(char op) {
    chosenOperator = op;
    invalidate();
}

void TVR1MagicEquation::readNextEquation(std::intptr_t text) {
    // A script statement puts the words before the last on the argument
    // list and hands the last as the value; b is the third argument when
    // there is one, else the value.
    QXScriptableObject::rewindArgs();
    // The calls must stay in this order, since each nextArg moves on to the following word. For 7
    // + 5 the list holds "7" and "+", third is empty and b comes from the value "5".
    const int16_t a = int16_t(std::atoi(QXScriptableObject::nextArg()));
    const char op = QXScriptableObject::nextArg()[0];
    const char* third = QXScriptableObject::nextArg();
    const char* value = reinterpret_cast<const char*>(text);
    const int16_t b = int16_t(std::atoi(third[0] ? third : value ? value : ""));
    pendingEquation = TVR1Equation{a, b, op, 0};
}

// The property reads back as an empty string; the buffer needs room for one character.
void TVR1MagicEquation::getNextEquation(std::intptr_t buffer) { reinterpret_cast<char*>(buffer)[0] = '\0'; }

char TVR1MagicEquation::symbolFor(char op) const {
    switch (op) {
    case '+': return operatorSymbols[0];
    case '-': return operatorSymbols[1];
    case '*': return operatorSymbols[2];
    case '/': return operatorSymbols[3];
    default: return op;
    }
}

void TVR1MagicEquation::draw() {
    if (window && window->offscreen) drawEquation(window->offscreen);
}

// With 6 * 7 and '+' picked, the columns read 6, +, 7, = and nothing. After showAnswer they read
// 6, the symbol for '*', 7, = and 42.
std::string TVR1MagicEquation::columnText(int32_t column) const {
    const TVR1Equation& e = currentEquation;
    if (e.op == ' ') return "";
    switch (column) {
    case 0: return std::to_string(e.a);
    case 1: {
        const char op = e.revealed ? e.op : chosenOperator;
        const char symbol = op ? symbolFor(op) : '\0';
        // A string made of one zero character would not count as empty, so 0 is turned into a
        // truly empty string for drawEquation to skip.
        return symbol ? std::string(1, symbol) : std::string();
    }
    case 2: return std::to_string(e.b);
    case 3: return "=";
    case 4: {
        int16_t result = 0;
        return e.revealed && equationResult(e, result) ? std::to_string(result) : std::string();
    }
    default: return "";
    }
}

void TVR1MagicEquation::drawEquation(QXMemCanvas* canvas) {
    if (currentEquation.op == ' ') return;
    QXFont* previousFont = canvas->font;
    const QXColor previousColour = canvas->textColor;
    canvas->font = font;
    canvas->textColor = equationTextColour;
    // A width of 116 gives columns of 23, with the first centre 11 from the left edge and the
    // second at 34. The remainder of 1 stays unused at the right.
    const int32_t w = int16_t(rect.width() / 5);
    const int32_t y = (font->ascent() + rect.top + rect.bottom) / 2 - 2;
    for (int32_t i = 0; i < 5; ++i) {
        const std::string text = columnText(i);
        if (!text.empty()) centredText(canvas, font, rect.left + w / 2 + i * w, y, text.c_str());
    }
    canvas->font = previousFont;
    canvas->textColor = previousColour;
}

QXScriptableObject* TVR1MagicEquation::create() {
    int32_t v[9];
    // Reads nine numbers in script order: four for the equation's rectangle, four for the
    // palette's, then the z order.
    for (int32_t& x : v) x = std::atoi(QXScriptableObject::nextArg());
    const char symbols[4] = {'+', '-', 'x', '/'};
    return new TVR1MagicEquation(QXRect{v[0], v[1], v[2], v[3]}, QXRect{v[4], v[5], v[6], v[7]}, v[8], symbols);
}

// ---- registration ------------------------------------------------------------

namespace {

QXSR* equationClass = nullptr;

struct EquationModule {
    EquationModule() { registerTVR1MagicEquationClass(); }
    ~EquationModule() {
        delete equationClass;
        equationClass = nullptr;
    }
};

// Must be defined below the two colours and equationClass. Globals in one file are constructed
// from top to bottom, and this constructor writes to them.
EquationModule equationModule;

}  // namespace

void registerTVR1MagicEquationClass() {
    equationTextColour = QXColor(0xFFFF, 0xFFFF, 0, -1);
    paletteTextColour = QXColor(0xFFFF, 0xFFFF, 0, -1);
    // A repeated call sets the colours again but does not register the class twice.
    if (!equationClass) equationClass = new QXSR("TVR1MagicEquation", TVR1MagicEquation::create);
}
