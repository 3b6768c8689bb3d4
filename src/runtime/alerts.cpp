/*
 * Shows messages in modal boxes and echoes them to a run log, which is skipped while no file is
 * open. Both script error reporters format through showError; the fatal one then leaves through
 * the replaceable fatalExit. The script classes at the end read their words with nextArg and put
 * up their box while the script object is being created.
 */
#include "runtime/alerts.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/qxlink.h"
#include "framework/core/qxutil.h"
#include "runtime/dialogs.h"

// Ends at once, as a killed run would: the player file is whole at any
// moment, and nothing half built is taken down. The run log gets its last
// line, as at every end.
void (*fatalExit)(int code) = [](int code) {
    // Only the low byte is logged, so code -1 appears as "exit 255".
    gameLog("exit %d", code & 0xFF);
    closeGameLog();
    // std::_Exit runs no destructors and need not flush open streams, so this is the last chance
    // for buffered output.
    std::fflush(nullptr);
    std::_Exit(code);
};

namespace {

char errorBuffer[256];
char fatalBuffer[256];
std::FILE* logFile = nullptr;

const char* const kTooLong = "The following error message is too long!";

void showError(char* buffer, const char* format, va_list args) {
    // vsnprintf returns the length the whole text needed: 255 characters and the terminator just
    // fit, while 300 means the last 45 were cut.
    const int full = std::vsnprintf(buffer, 256, format, args);
    gameLog("script error: %s", buffer);
    if (full > 255) alertBox(kTooLong, kAlertTaskModal, nullptr);
    alertBox(buffer, kAlertTaskModal, nullptr);
}

}  // namespace

void reportScriptError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    showError(errorBuffer, format, args);
    va_end(args);
}

void reportFatalScriptError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    showError(fatalBuffer, format, args);
    va_end(args);
    fatalExit(-1);
    std::abort();
}

int alertLogged(const char* text) {
    const int r = alertBox(text, kAlertTaskModal, "Alert");
    gameLog("message box \"%s\" -> %d", text, r);
    return r;
}

bool openGameLog(const std::string& hostPath) {
    // Closes an earlier log first, so reopening leaks no handle; if the open fails, logging stays
    // off.
    closeGameLog();
    logFile = std::fopen(hostPath.c_str(), "w");
    return logFile != nullptr;
}

void closeGameLog() {
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
}

void gameLog(const char* format, ...) {
    if (!logFile) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
    std::fputc('\n', logFile);
    // Flushed line by line, so the log is complete up to the last message if the run ends
    // abruptly.
    std::fflush(logFile);
}

// ---------------------------------------------------------------------------
// MsgBox: words text, type (0 OK, 1 Yes/No, 2 OK/Cancel, other: the style),
// caption (absent: empty).

MsgBox::MsgBox() {
    const std::string text = nextArg();
    const int type = std::atoi(nextArg());
    const std::string caption = nextArg();
    uint32_t style = static_cast<uint32_t>(type);
    if (type == 0) style = kAlertTaskModal | kAlertOk;
    else if (type == 1) style = kAlertTaskModal | kAlertYesNo;
    else if (type == 2) style = kAlertTaskModal | kAlertOkCancel;
    const int r = alertBox(text.c_str(), style, caption.c_str());
    // Answers 1 and 6 both reach the script as 1 and all others as 2, while the log keeps the raw
    // number.
    answer = (r == 1 || r == 6) ? 1 : 2;
    gameLog("message box \"%s\" -> %d", text.c_str(), r);
}

void MsgBox::getReturnValue(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%d", answer);
}

void MsgBox::declareMembers() {
    // The setter ignores its value, so a script's write to returnValue leaves the answer
    // unchanged.
    const QXLinkToObj<MsgBox> setter(this, &MsgBox::setReturnValue);
    const QXLinkToObj<MsgBox> getter(this, &MsgBox::getReturnValue);
    addDataProperty("returnValue", &setter, &getter);
}

namespace {

QXScriptableObject* makeMsgBox() { return new MsgBox; }

QXScriptableObject* makeDlgBox() {
    const int number = std::atoi(QXScriptableObject::nextArg());
    auto* box = new DlgBox;
    showDialog(number);
    return box;
}

QXSR msgBoxClass("MsgBox", makeMsgBox);
QXSR dlgBoxClass("DlgBox", makeDlgBox);

}  // namespace
