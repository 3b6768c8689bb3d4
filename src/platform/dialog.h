// The program's dialogs, shown by number.
//
// Each dialog is a fixed definition of our own (texts, buttons and layout in
// dialog units). The real backend draws the dialog over the middle of the
// virtual screen and runs a modal loop until a button ends it (Enter gives
// the default button, Escape button 2 or the only button); the headless
// backend answers from per-number answer queues and logs every request.
// Requests for a number without a dialog return -1 and are logged too.
//
// The same module keeps what the headless backend reports to the start-up
// check: the colour depth and whether a wave output device exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::dialog {

// Layout in dialog units (converted at 3/2 horizontally, 13/8 vertically).
struct Item {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct Button {
    int id = 0;             // the result when it is pressed
    const char* text = "";  // UTF-8, '&' before the mnemonic
    Item place;
    bool isDefault = false;
};

struct Definition {
    int number = 0;
    bool picture = false;         // a picture dialog: no caption, the picture text fills it
    const char* caption = "";     // text dialogs
    const char* face = "";        // font face
    int32_t pointSize = 8;
    Item place;                   // the dialog itself
    std::vector<const char*> lines;  // static text lines (text dialogs) or the picture's text
    std::vector<Button> buttons;
};

// The definition of a number, null when the program has no such dialog.
const Definition* find(int number);
// Every definition, in number order.
const std::vector<Definition>& all();

// The button Enter gives (the default button, else the first) and the one
// Escape gives (always 2, as in every dialog of the program).
int enterButton(const Definition& d);
int escapeButton(const Definition& d);

// Shows the dialog modally and returns the id of the button that ended it;
// -1 when there is no such dialog.
int show(int number);

// A button's text without its mnemonic mark ("&Sim" -> "Sim").
std::string plainText(const char* text);

// ---------------------------------------------------------------------------
// Headless answers and the log (kept by both backends).

// Queues an answer for the next request of dialog `number`.
void queueAnswer(int number, int button);
struct Record {
    int number = 0;
    int answer = 0;
    bool defaulted = false;  // no answer was queued (the default button was taken)
    bool missing = false;    // the program has no such dialog
};
// The newest requests (platform/recent.h).
const std::vector<Record>& log();
// Called after each request (after the record was added); null for none.
void setLogHook(void (*hook)(const Record& record));
// Empties the queues and the log, drops the hook and restores the
// environment switches below.
void reset();

// ---------------------------------------------------------------------------
// The file-open dialog.

// Shows an Open dialog with that title, listing the folders and the files
// matching the pattern ('*' and '?', any case) of the current folder;
// folders can be entered. Returns the full drive-table path of an existing
// file, or empty when cancelled. The real backend draws a modal chooser in
// the game window; the headless backend takes the next queued answer (none
// left: cancel). Both call the file log hook.
std::string chooseFile(const char* title, const char* pattern);
// Queues a host path as the answer of the next file dialog.
void queueFileAnswer(const std::string& hostPath);
// Called after each file dialog with its result (empty: cancelled).
void setFileLogHook(void (*hook)(const std::string& chosen));
// True when the name matches the pattern ('*', '?', any case).
bool matchesPattern(const std::string& name, const char* pattern);

// ---------------------------------------------------------------------------
// What the start-up check reads.

// Bits per pixel reported to the game (0: what the display reports, 8).
void setColorDepth(int32_t bits);
int32_t colorDepth();
// Number of wave output devices (1 unless switched off).
void setWaveDevicePresent(bool present);
int32_t waveOutDeviceCount();

}  // namespace platform::dialog
