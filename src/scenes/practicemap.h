// PracticeMap: the scene in which a player in practice mode picks what to
// practise. "start" shows the level selection the first time practice mode
// is entered, else the map of the practicable places with a Gizmark button
// and a sign-out button. A place names its practice script (its script
// with 'p' before the extension); a number game opens a menu of its five
// stages. The choice goes into "mapScene" and "scriptSelected" fires;
// signing out fires "goToSignin". It never loads a script itself.
//
// Icons, stage pictures and buttons are dropped from inside their own
// mouse-down and pause handlers, the level selection inside its done link
// and the Gizmark inside its close link, so all of them go through the
// deferred deletion.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/media/qxcolor.h"

class Gizmark;
class LevelScn;
class MapIcon;
class RAnimation;
class RSound;

inline constexpr int kPracticeStages = 5;

struct PracticeStage {
    uint16_t picture;
    char script[14];
};

struct PracticeSubmenu {
    uint32_t sceneNumber;  // the number game's place
    uint32_t background;
    uint32_t backButton;
    PracticeStage stages[kPracticeStages];
};

inline constexpr int kPracticeSubmenus = 3;
extern const PracticeSubmenu PracticeSubmenuTable[kPracticeSubmenus];

// The chosen script name, read through "mapScene"; empty until a choice.
extern char gPracticeScriptName[14];
// The colour table of the practice map's backgrounds.
extern QXColor gPracticePalette[kPaletteSize];
// 1 at program start; the practice intro plays once per run.
extern int32_t gPracticeIntroPending;

inline constexpr int32_t kPracticeBackground = 20814;
inline constexpr int16_t kPracticeGizmarkButton = 20815;
inline constexpr int16_t kPracticeSignOutButton = 20816;
inline constexpr int32_t kPracticeClickSound = 14109;
inline constexpr int32_t kPracticeIntroSound = 14130;
// The practice map's own art besides "map.grp" and "Ls.grp".
inline constexpr const char* kPracticeGroupFile = "Practice.grp";

class PracticeMap : public QXScriptableObject {
public:
    PracticeMap();
    ~PracticeMap() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    static QXScriptableObject* create();

    void start();
    void levelsChosen();
    void loadBackground(int32_t id);
    void build();
    void buildIcons();
    void playIntroOnce();
    void iconClicked(std::intptr_t icon);
    void showSubmenu(int32_t entry);
    void stageChosen(std::intptr_t stage);
    void submenuBack();
    void signOut();
    void mapChosen();
    // A jump typed on the map (the cheat manager's scene link) names the
    // next script as a choice does.
    void jumpChosen();
    void gizmarkClosed();
    void keyPressed();
    void clearScreen();

    // Press buttons: the click sound, the animation on to its next pause.
    void gizmarkPressed();
    void signOutPressed();
    void backPressed();
    void openGizmark();

    void getMapScene(std::intptr_t buffer);
    void ignoreText(std::intptr_t) {}

    RAnimation* gizmarkButton = nullptr;
    RAnimation* signOutButton = nullptr;
    RAnimation* stagePictures[kPracticeStages] = {};
    RAnimation* backButton = nullptr;
    QXList<MapIcon> icons;  // owned
    RSound* clickSound = nullptr;
    RSound* introSound = nullptr;
    Gizmark* gizmark = nullptr;
    LevelScn* levels = nullptr;
    int32_t submenu = -1;  // the open stage menu's entry

private:
    void openFiles();
    void dropIcons();
    void dropButtons();
    void dropStageMenu();
    RAnimation* menuPicture(int16_t id, const QXLink& pressed);
    void choose(const char* script);
};
