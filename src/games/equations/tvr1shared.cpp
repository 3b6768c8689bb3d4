#include "games/equations/tvr1shared.h"

#include <string>

#include "framework/media/qxfont.h"
#include "platform/files.h"
#include "runtime/helpers.h"
#include "runtime/playerdb.h"

namespace {

// Level slot 0 of the current player (the practice level while practising).
int16_t playerLevel() { return playerDB ? playerDB->getLevel(0) : int16_t(1); }

EquationLevelSource levelSource = playerLevel;

}  // namespace

int16_t equationLevel() {
    const int16_t level = levelSource();
    return level >= 1 && level <= 4 ? level : int16_t(1);
}

void setEquationLevelSource(EquationLevelSource source) { levelSource = source ? source : playerLevel; }

QXTTFont* makeEquationFont(int32_t size) {
    const char* folder = fontsFolder();
    const std::string file = std::string(folder) + "\\CaslTMS_.ttf";
    auto* font = new QXTTFont("CaslonTwoMediumSSK", platform::fileExists(file.c_str()) ? "CaslTMS_" : nullptr,
                              folder, folder);
    font->setSize(size);
    font->setStyle(0);
    return font;
}
