// Toolkit: the player's tool box over a scene. Opening loads its group and
// opening sound in the background and, once both are in, plays the open
// picture up to its loop entry; then the four pouch tabs, the current
// pouch's Tools (Part of tool.h) and a small close hotspot at the bottom
// appear. The open toolkit can be dragged about, a tool dragged out of it
// is offered to the receiver (one is used up when it takes it), and the
// close plays the pouch's closing picture and reports through the close
// link on a later turn, from the application's task list. Counts are a
// working copy of the current player record's, written back and saved when
// the toolkit is deleted (never while practising).
//
// Safe to delete at any time: pending loads are cancelled, a queued close
// step leaves the task list, and callbacks of pictures already replaced do
// nothing. A second close is ignored, so the close link runs once.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/qxlink.h"
#include "framework/core/qxrect.h"
#include "framework/core/qxtask.h"
#include "framework/media/qxtrinket.h"
#include "objects/ranimation.h"
#include "scenes/sscene.h"

class RCHotSpot;
class RSound;
class Tool;
class Toolkit;

inline constexpr int32_t kToolkitPouches = 4;
inline constexpr int32_t kToolkitMostSlots = 7;

// Numbers of the toolkit's data in "Toolkit.grp".
inline constexpr const char* kToolkitGroupFile = "Toolkit.grp";
inline constexpr int32_t kToolkitOpenGroup = 10300;
inline constexpr int32_t kToolkitClosingGroupBase = 10310;  // + pouch
inline constexpr int32_t kToolkitOpenSound = 10421;
inline constexpr int32_t kToolkitTabSound = 10422;
inline constexpr int32_t kToolkitCloseSound = 10423;
inline constexpr int32_t kToolkitStoredSound = 10424;
inline constexpr int32_t kToolkitAddedSound = 10425;
inline constexpr int32_t kToolkitPickupSound = 10427;
inline constexpr int32_t kToolkitButtonCursor = 1925;
inline constexpr int32_t kToolkitHoverCursor = 1924;
inline constexpr int32_t kToolkitDragCursor = 1928;
inline constexpr int32_t kToolkitStartCount = 6;  // every count while practising

struct ToolkitSlot {
    int16_t picture;  // "ASEQ" of the tool
    int32_t x, y;     // from the toolkit's top left corner
};

struct ToolkitPouchInfo {
    int32_t tools;
    int32_t firstTool;
    int16_t openPicture;
    int16_t tabPicture;
    int16_t closingPicture;
    int32_t closingGroup;
    ToolkitSlot slots[kToolkitMostSlots];
};

// Pouch p of the table (0..3).
const ToolkitPouchInfo& toolkitPouch(int32_t p);

// A pouch tab: frames 1 normal, 2 pressed, 3 selected. A press keeps the
// mouse for the tab until the button is released, wherever that is.
class ToolkitPouch : public RAnimation {
public:
    ToolkitPouch(int16_t pictureId, int32_t z, int32_t index, Toolkit* toolkit);

    void onMouseDown() override;
    void onMouseUp() override;
    void select();
    void deselect();

    int32_t index = 0;
    Toolkit* toolkit = nullptr;  // not owned
    int32_t selected = 0;
};

// The close step: on the next turn of the run loop it finishes the close
// and deletes itself.
class ToolkitCloseTask : public QXTask {
public:
    explicit ToolkitCloseTask(Toolkit* toolkit) : QXTask(nullptr, 0), toolkit(toolkit) {}
    void run() override;

    Toolkit* toolkit = nullptr;  // not owned
};

class Toolkit : public QXTrinket {
public:
    enum State : int32_t {
        kClosed,       // made, not opened
        kLoading,      // the open's two loads running
        kOpening,      // the open picture plays
        kOpen,
        kCloseLoading, // the closing group loads
        kClosing,      // the closing picture plays
        kSoundWait,    // closed before it showed; waits for the feedback sound
        kFinishing,    // the close step is queued
        kReported,     // the close link has run
    };

    // The close link must not be null.
    Toolkit(int32_t z, int32_t pouch, const QXLink* closeLink);
    ~Toolkit() override;

    QXScriptableObject* clone() override { return nullptr; }
    void setDragCursor() override;
    void setHoverCursor() override;
    int32_t hitTest(const QXPoint& point) override;
    void moveBy(int32_t& dx, int32_t& dy) override;
    void draw() override {}

    void open(const QXLink* openLink);
    void dropOpenLink();
    void close();
    void addTool(int32_t toolId, int32_t n);
    void setToolReceiver(ToolReceiver* r) { receiver = r; }
    void switchPouch(int32_t p);
    // The pouch whose tools hold the id, -1 when none.
    static int32_t pouchOfTool(int32_t toolId);
    // From the current record (always true while practising).
    static int32_t hasTool(int32_t toolId);

    // Steps of the open and the close (links and tasks call them).
    void openLoaded();
    void makeOpenPicture();
    void showPouch(int32_t p);
    void openAnimationDone(std::intptr_t pictureSerial);
    void toolDraggedOut(std::intptr_t slot);
    void closeGroupLoaded();
    void closePicturePaused(std::intptr_t pictureSerial);
    void closeAnimationPaused();
    void closeFinished();
    void playSound(int32_t id);
    void soundDone();

    State state = kClosed;
    int16_t pouch = 0;
    ToolReceiver* receiver = nullptr;  // not owned
    int16_t counts[22] = {};
    int32_t dragX = 0, dragY = 0;
    RAnimation* picture = nullptr;      // owned
    Tool* tools[kToolkitMostSlots] = {};  // owned
    ToolkitPouch* tabs[kToolkitPouches] = {};  // owned
    RCHotSpot* closeHotspot = nullptr;  // owned
    QXLink* closeLink = nullptr;        // owned
    QXLink* openLink = nullptr;         // owned
    RSound* sound = nullptr;            // owned
    int32_t pendingLoads = 0;
    ToolkitCloseTask* closeTask = nullptr;  // owned while queued

private:
    void deleteTools();
    void deleteTabs();
    void deletePicture();
    void showTools();
    bool soundPlaying() const;
    int32_t baseZ() const { return z - 1; }

    int32_t closingGroup_ = 0;  // loading or loaded for the close, 0 when none
    int32_t closingGroupIn_ = 0;
    uint32_t pictureSerial_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
