// KY3Scene: the lock scene (scene 17470). The player drags the two key
// halves (tools 15 and 16) out of the toolkit into the scene, one visit at a
// time if need be; the second half joins them in a movie and the joined key
// shows. The key dropped on the lock opens it, plays "MV501a.smk" and fires
// "goForward". The record keeps the halves placed (saveKeys).
//
// KY3HideKeyAction is the opening sequence's step that hides the key and
// stops the key sound.
#pragma once

#include <cstdint>

#include "actions/action.h"
#include "framework/core/qxrect.h"
#include "scenes/radiohelpscene.h"

class KY3Scene;
class RAnimation;
class RCharacter;
class RSound;

// What the lock scene says, by the halves placed (0 to 2).
namespace ky3speech {
// A click on characterA (isA) or characterB with its toggle (0 or 1).
int16_t characterSpeech(bool isA, int32_t placed, int32_t toggle);
struct HelpLine {
    int16_t speaker;  // the radio help's character, 10401 or 10402
    int16_t speech;
};
HelpLine helpSpeech(int32_t placed);
}  // namespace ky3speech

class KY3HideKeyAction : public Action {
public:
    explicit KY3HideKeyAction(KY3Scene* scene) : scene(scene) {}
    void start() override;
    void halt() override;

    KY3Scene* scene = nullptr;  // not owned
};

class KY3Scene : public RadioHelpScene {
public:
    static constexpr int32_t kSceneNumber = 17470;
    static constexpr int32_t kFirstHalfTool = 15;
    static constexpr int32_t kSecondHalfTool = 16;

    KY3Scene();
    ~KY3Scene() override;

    // The script factory (no creation words).
    static QXScriptableObject* create();

    // 1 when the tool is one of the halves and the running action gave way.
    int32_t acceptTool(int32_t toolId, QXRect dropRect) override;
    Action* makeHelpAction() override;

    // The joined key's release: over the lock it opens, else it goes home.
    void keyDropped();
    void hideKey();
    void goForward();
    // Record fields 2380, 2384 and 2388, then the player file.
    void saveKeys();
    void characterAClicked();
    void characterBClicked();

    int32_t halvesPlaced() const { return (firstHalfPlaced ? 1 : 0) + (secondHalfPlaced ? 1 : 0); }

    // The bases point at the three characters (toolkitCharacter,
    // radioCharacter, gizmarkCharacter, the last one the Gizmark's own
    // field); the scene owns them.
    RCharacter* characterA = nullptr;        // owned
    RCharacter* characterB = nullptr;        // owned
    RSound* keySound = nullptr;              // owned
    RAnimation* firstHalf = nullptr;         // owned; tool 15 placed
    RAnimation* secondHalf = nullptr;        // owned; tool 16 placed
    RAnimation* joinedKey = nullptr;         // owned
    int32_t firstHalfPlaced = 0;
    int32_t secondHalfPlaced = 0;
    int32_t keyHomeX = 0;
    int32_t keyHomeY = 0;
    uint8_t characterAToggle = 0;
    uint8_t characterBToggle = 0;

    // Set by the class registration.
    static QXRect lockRect;

private:
    RCharacter* makeCharacter(int16_t id, int32_t cursor);
    RAnimation* makeKeyPicture(int16_t id);
    void restoreKeys();
    void playIntroduction();
    void characterClicked(RCharacter* who, bool isA, uint8_t& toggle);
};

void registerKY3SceneClass();
