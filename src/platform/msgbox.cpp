// Message boxes, through the running backend.
#include <algorithm>

#include "platform/wm_internal.h"

namespace platform {

int defaultBoxButton(uint32_t flags);

int messageBox(Window owner, const char* text, const char* title, uint32_t flags) {
    (void)owner;
    // Input that was going on is over: a modal box takes it.
    releaseCapture();
    return backend().messageBox(text ? text : "", title ? title : "Error", flags);
}

// The buttons of a box, in order, as ids.
std::vector<int> boxButtons(uint32_t flags) {
    switch (flags & kBoxButtonsMask) {
        case kBoxOkCancel: return {kIdOk, kIdCancel};
        case kBoxAbortRetryIgnore: return {kIdAbort, kIdRetry, kIdIgnore};
        case kBoxYesNoCancel: return {kIdYes, kIdNo, kIdCancel};
        case kBoxYesNo: return {kIdYes, kIdNo};
        case kBoxRetryCancel: return {kIdRetry, kIdCancel};
        default: return {kIdOk};
    }
}

// The button labels of a Portuguese system, in UTF-8.
const char* boxButtonText(int id) {
    switch (id) {
        case kIdOk: return "OK";
        case kIdCancel: return "Cancelar";
        case kIdAbort: return "Anular";
        case kIdRetry: return "Repetir";
        case kIdIgnore: return "Ignorar";
        case kIdYes: return "Sim";
        case kIdNo: return "N\xC3\xA3o";
        default: return "?";
    }
}

// What Enter gives: the default button.
int defaultBoxButton(uint32_t flags) {
    std::vector<int> b = boxButtons(flags);
    size_t d = 0;
    if ((flags & kBoxDefaultMask) == kBoxDefault2) d = 1;
    if ((flags & kBoxDefaultMask) == kBoxDefault3) d = 2;
    return d < b.size() ? b[d] : b[0];
}

// What Escape gives: Cancel when the box has it, OK for a lone OK, else 0
// (Escape does nothing).
int escapeBoxButton(uint32_t flags) {
    std::vector<int> b = boxButtons(flags);
    for (int id : b)
        if (id == kIdCancel) return kIdCancel;
    if (b.size() == 1 && b[0] == kIdOk) return kIdOk;
    return 0;
}

// What a box closed without an answer (a termination request) gives:
// Cancel, else No, else Abort, else OK.
int cancelBoxButton(uint32_t flags) {
    const std::vector<int> b = boxButtons(flags);
    for (int id : {kIdCancel, kIdNo, kIdAbort})
        if (std::find(b.begin(), b.end(), id) != b.end()) return id;
    return b[0];
}

}  // namespace platform
