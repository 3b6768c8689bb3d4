/*
 * A flag held while the modal call runs makes a nested showDialog return 0.
 */
#include "runtime/dialogs.h"

#include "platform/dialog.h"

namespace {
bool guard = false;
}

int showDialog(int number) {
    if (guard) return 0;
    guard = true;
    const int result = platform::dialog::show(number);
    guard = false;
    return result;
}

bool dialogShowing() { return guard; }
