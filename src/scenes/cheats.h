// Typed cheats: a watcher of the typed characters on the application's
// after-message link, and the CheatManager that registers the testers'
// words with it.
//
// The watcher keeps the last 65 typed characters. When a registered
// sequence occurs among them its link is called at once, or, for a
// sequence registered with ",#" at its end, once a number and Enter have
// been typed after it (the link then gets a pointer to the number as its
// value). The buffer is cleared after every match.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"

struct KeySequenceEntry {
    QXLink* callback = nullptr;  // owned clone; null: a free entry
    char sequence[16] = {};
    char description[80] = {};
    int32_t wantsNumber = 0;
    int32_t userValue = 0;
};

inline constexpr int kKeySequenceCount = 30;
inline constexpr int kKeySequenceBufferSize = 65;
extern KeySequenceEntry keySequenceTable[kKeySequenceCount];

void installKeySequenceHook();
void removeKeySequenceHook();
void addKeySequence(const QXLink* callback, const char* sequence, const char* description, int32_t userValue);
void removeKeySequence(const char* sequence);
void clearKeySequenceBuffer();
// The after-message link.
void keySequenceHook(std::intptr_t);
// The framework key code of the current message when it is a typed
// character, else 0.
uint8_t typedCharOfMessage();

// What the watcher holds (tests).
int32_t keySequenceUsedCount();
const char* keySequenceBuffer();
int32_t keySequencePendingEntry();

class CheatManager {
public:
    static CheatManager* instance();
    static void destroy();
    // The instance when it exists, else null.
    static CheatManager* existing();

    // The link that makes the current scene leave for the map-scene name.
    void setSceneLink(const QXLink* link);
    QXLink* sceneLink() const { return scene; }
    // A scene's own link (a member of T on that object) made the scene
    // link; clearScene drops it only while it is still that scene's, so a
    // scene made before the old one goes keeps its link.
    template <class T>
    static void setScene(T* object, void (T::*member)()) {
        const QXLinkToObj<T> link(object, member);
        instance()->setSceneLink(&link);
    }
    template <class T>
    static void clearScene(T* object) {
        CheatManager* m = existing();
        const auto* link = m ? dynamic_cast<const QXLinkToObj<T>*>(m->scene) : nullptr;
        if (link && link->object == object) m->setSceneLink(nullptr);
    }

    void chooseScript();
    void jumpToScriptNumber(std::intptr_t number);
    void forceDataSetNumber(std::intptr_t number);
    void toggleDataSetDisplay();
    void backgroundAnimsOff();
    void backgroundAnimsOn();
    void setPlayerWon();
    void setUpdateFlash(std::intptr_t number);

private:
    CheatManager();
    ~CheatManager();
    CheatManager(const CheatManager&) = delete;
    CheatManager& operator=(const CheatManager&) = delete;

    void leaveFor(const char* name);

    QXLink* scene = nullptr;  // owned clone
};

// The Open dialog for a script file ("Script", "*.mps"), opening in the
// current folder, which is the same again afterwards. The chosen
// drive-table path, at most 127 characters, or empty when cancelled.
std::string chooseScriptFile();
