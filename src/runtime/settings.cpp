/*
 * Loads the two folder settings into global buffers and looks for the data disc by a file beneath
 * one of them, so readSettings must run before dataDiscPresent.
 */
#include "runtime/settings.h"

#include <string>

#include "framework/core/qxstream.h"
#include "platform/ini.h"

char Path1[kSettingWidth];
char CDDrive[kSettingWidth];

int readSettings() {
    if (platform::ini::readString(kSettingsSection, "Path1", kDefaultPath1, Path1, kSettingWidth,
                                  kSettingsFileName) == 0)
        return 0;
    if (platform::ini::readString(kSettingsSection, "CDDrive", kDefaultCDDrive, CDDrive, kSettingWidth,
                                  kSettingsFileName) == 0)
        return 0;
    return 1;
}

bool dataDiscPresent() {
    // CDDrive is joined as it stands, so it needs its trailing backslash: "d:\" gives
    // "d:\assets\wscommon.grp".
    const std::string name = std::string(CDDrive) + "assets\\wscommon.grp";
    const QXStatResult st = QXIStreamFile::statFile(name.c_str());
    return st.exists && st.size > 0;
}

void clearSettings() {
    Path1[0] = 0;
    CDDrive[0] = 0;
}
