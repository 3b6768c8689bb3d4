// Script error alerts, the game's run log, and the script classes "MsgBox"
// and "DlgBox".
#pragma once

#include <cstdint>
#include <string>

#include "engine/qxscriptable.h"

// Formats the text (at most 255 characters are shown; a longer text is
// announced by a box of its own first) and shows it in a task-modal box
// titled "Alert"; the game goes on. The text also goes to the run log.
void reportScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, then the program ends with exit code -1.
[[noreturn]] void reportFatalScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows the text in a task-modal box titled "Alert" and logs it as
// `message box "TEXT" -> B` with the answer; returns the answer.
int alertLogged(const char* text);

// The exit routine of reportFatalScriptError and of the player file's
// failures (the run log's "exit N" line, output flushed, then std::_Exit,
// unless a test replaces it; when it returns, reportFatalScriptError aborts).
extern void (*fatalExit)(int code);

// The run log (--log FILE): one line per dialog, message box, alert and
// script error. Without a file nothing is written.
bool openGameLog(const std::string& hostPath);
void closeGameLog();
void gameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message box whose answer the script reads back ("returnValue").
class MsgBox : public QXScriptableObject {
public:
    MsgBox();
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    void getReturnValue(std::intptr_t buffer);
    void setReturnValue(std::intptr_t) {}

    int32_t answer = 2;
};

// Shows one of the program's dialogs while it is created.
class DlgBox : public QXScriptableObject {
public:
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
};
