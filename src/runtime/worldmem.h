// World memory: the scene just left and the scene shown, for this run only,
// and the script class "RWorldPort", which shows them and fields of the
// current player record to scripts as decimal texts.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"

class RWorldMem {
public:
    // Sets gWorldMem; both scene numbers start at 0.
    RWorldMem();
    // Clears gWorldMem.
    ~RWorldMem();
    RWorldMem(const RWorldMem&) = delete;
    RWorldMem& operator=(const RWorldMem&) = delete;

    // Script integers of the current record (0..249; others read 0).
    int intVariable(int i) const;
    void setIntVariable(int i, int value);
    // The player database's practice flag (0 without a database).
    int inPracticeMode() const;
    void setInPracticeMode(int flag);

    int32_t priorScene = 0;
    int32_t currentScene = 0;
};

extern RWorldMem* gWorldMem;

// Sixteen data properties over the world memory and the current record;
// indexed ones take the next word as index, and an index out of range reads
// "0" and ignores sets.
class RWorldPort : public QXScriptableObject {
public:
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
};
