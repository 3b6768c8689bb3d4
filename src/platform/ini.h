// Settings files in the INI form ("[section]" lines and "key=value" lines),
// read like the profile-string service: section and key names compare
// without regard to case, a value runs to the end of its line with blanks
// around it removed, and a missing file, section or key gives the default.
//
// A settings file named without a folder is looked for, in this order: the
// file named by setSettingsFile (the --settings option), the current
// folder, then the user's configuration folder ($XDG_CONFIG_HOME/brumelos,
// else ~/.config/brumelos).
#pragma once

#include <string>

namespace platform::ini {

// The parsed value of section/key in the text; false when the key is absent.
bool findValue(const std::string& text, const char* section, const char* key, std::string* value);

// Where a settings file of that bare name is read from: a host path, or ""
// when none of the places holds it.
std::string locate(const char* fileName);

// Copies the value (or the default) into buffer, cut to size - 1 bytes, and
// returns the number of bytes copied.
int readString(const char* section, const char* key, const char* defaultValue, char* buffer, int size,
               const char* fileName);

// The settings file used for every bare name ("" drops it).
void setSettingsFile(const std::string& hostPath);
const std::string& settingsFile();

}  // namespace platform::ini
