// The settings file "zebapps.ini" (section "Zirandola"): the install folder
// and the root of the data disc, both Windows-style paths ending with a
// backslash, read once by the start-up check.
#pragma once

inline constexpr int kSettingWidth = 256;  // 255 characters and the zero

// Install folder ("Path1") and data disc root ("CDDrive").
extern char Path1[kSettingWidth];
extern char CDDrive[kSettingWidth];

inline constexpr const char* kSettingsFileName = "zebapps.ini";
inline constexpr const char* kSettingsSection = "Zirandola";
inline constexpr const char* kDefaultPath1 = "d:\\pembrox\\build\\";
inline constexpr const char* kDefaultCDDrive = "d:\\";

// 1 when both values were read; 0 when a key stands with an empty value
// (CDDrive is not read when Path1 failed).
int readSettings();

// Whether CDDrive + "assets\wscommon.grp" exists with a size above 0.
bool dataDiscPresent();

// Sets both values back to empty (tests).
void clearSettings();
