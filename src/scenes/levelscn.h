// Level selection: for each of five games one of four levels, chosen on a
// grid of level buttons and written into the player record when the panel
// is deleted (never saved here). Made by the Gizmark, by the practice map
// and by the script class "LevelScene", a stand-alone scene that raises
// "goToFirstScene" when the player is done.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"
#include "framework/media/qxcolor.h"
#include "objects/rpbutton.h"

class RAlarm;
class RAnimation;
class RSound;
class LevelScn;

inline constexpr int kLevelRows = 5;
inline constexpr int kLevelColumns = 4;

// One button of the grid; its hit selects its level for its row.
class LevelButton : public RPButton {
public:
    LevelButton(int32_t x, int32_t y, int32_t z, int16_t picture, int32_t row, int32_t column, LevelScn* owner);

    void hit();

    int32_t row = 0;
    int32_t column = 0;
    LevelScn* owner = nullptr;  // not owned
};

class LevelScn {
public:
    // inGizmark: done button 14121 and opening speech 14128 (else 14120
    // and 14125).
    LevelScn(int32_t z, const QXLink* doneLink, int32_t inGizmark);
    // Writes the chosen levels into the current record.
    ~LevelScn();
    LevelScn(const LevelScn&) = delete;
    LevelScn& operator=(const LevelScn&) = delete;

    void selectLevel(int32_t row, int32_t column);
    void pressed();
    // Hides the panel, then calls the done link (the owner may delete the
    // panel inside it).
    void done();
    void remind();
    void playSpeech(int32_t id);
    void speechDone();

    // The grid column of a stored level (clamped to 1..4).
    static int32_t columnOfLevel(int32_t level);
    // Button (row, column) at x = 305 + 70 column, y = 110 + 63 row.
    static int32_t gridX(int32_t column) { return 305 + 70 * column; }
    static int32_t gridY(int32_t row) { return 110 + 63 * row; }

    RAnimation* background = nullptr;    // 14115
    RAnimation* practiceSign = nullptr;  // 20813, practice mode only
    LevelButton* buttons[kLevelRows][kLevelColumns] = {};
    RPButton* doneButton = nullptr;
    RSound* speech = nullptr;
    RAlarm* reminder = nullptr;          // 30 s
    int32_t chosen[kLevelRows] = {};
    QXLink* doneLink = nullptr;          // owned

private:
    void restartReminder();
    int16_t stored_[kLevelRows] = {};  // the record's levels at the start
    bool picked_[kLevelRows] = {};     // the player chose in that row
};

// Script class "LevelScene" (no words): the level selection over its own
// background 20814; "goToFirstScene" when done.
class LevelScene : public QXScriptableObject {
public:
    LevelScene();
    // Blackens the window, switches screen output off, deletes the panel.
    ~LevelScene() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    static QXScriptableObject* create();

    void buildBackground(int16_t id);
    void levelsDone();

    LevelScn* levels = nullptr;  // owned
};

extern QXColor gLevelScenePalette[kPaletteSize];
