// Modal dialogs by number, one at a time.
#pragma once

// Shows the program's dialog of that number modally and returns the number
// of the button that ended it; 0 at once when another dialog of this routine
// is up; -1 when the program has no such dialog.
int showDialog(int number);

// Whether a dialog of showDialog is up.
bool dialogShowing();
