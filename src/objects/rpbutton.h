// Push buttons and keyboard input.
//
// RPButton is an animation whose first three pictures are the button up,
// down and disabled; it follows the pointer like a system button and
// reports a completed click as "hit" and the press as "pressed" (or calls
// its hit and press links instead). RKbdInp receives the keys of the one
// key window and reports each as "keyPressed", the key readable by name.
#pragma once

#include <cstdint>
#include <string>

#include "framework/media/qxanim.h"

class QXWindow;

class RPButton : public QXAnimation {
public:
    // The "ASEQ" resource `id` through the registry, placed at `position`
    // (11111: the stored registration point), started. A missing resource is
    // reported; the button then draws nothing and is never hit.
    RPButton(QXPoint position, int16_t id, QXTrinketWindow* window);
    ~RPButton() override;

    void setHitLink(const QXLink* link) { QXLink::store(hitLink, link); }
    void setPressLink(const QXLink* link) { QXLink::store(pressLink, link); }
    // Applied the next time the pointer comes over the button.
    void setCursor(int32_t number) { cursorNumber = number; }

    void toText(char* buffer) override;  // "x y"
    void declareMembers() override;
    void setDragCursor() override;
    void setHoverCursor() override;
    void onMouseDown() override;
    void onMouseUp() override;
    void onMouseDrag() override;
    // A button never moves by dragging or offsetting.
    void moveBy(int32_t& dx, int32_t& dy) override;
    void tick() override;

    // Script members.
    void pressDefault();
    void setEnabledText(std::intptr_t text);
    void getEnabledText(std::intptr_t buffer);
    void setCursorText(std::intptr_t text);
    void getCursorText(std::intptr_t buffer);

    uint32_t pressedAt = 0;  // ticks60 of a "default" press; 0 none
    int32_t cursorNumber = 1925;
    QXLink* hitLink = nullptr;    // owned
    QXLink* pressLink = nullptr;  // owned

private:
    bool pointerOver();
};

class RKbdInp : public QXScriptableObject {
public:
    // Takes the key window's key-down link.
    RKbdInp();
    // Clears the key window's key-down link, whoever holds it.
    ~RKbdInp() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    // The window whose keys every RKbdInp receives.
    static void setKeyWindow(QXWindow* window);
    static QXWindow* keyWindow();

    void keyArrived();
    void getKeyText(std::intptr_t buffer);
    void setKeyText(std::intptr_t) {}

    uint8_t key = 0;
};

// The name of a framework key code ("Enter", "F3", the character itself),
// with "Ctrl-" and the code plus 0x40 when Control is down.
std::string keyName(uint8_t code, bool control);
