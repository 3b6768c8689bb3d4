// RContainer: an invisible lettered drop target of a drag-the-answer
// puzzle ("RContainer" id, x1, y1, x2, y2). The puzzle gives it the letter
// it expects, marks it filled while a piece lies in it and lays placed
// pieces at its snap point. Every live target is in RContainer::all, the
// newest first.
#pragma once

#include <cstdint>

#include "engine/qxscriptable.h"
#include "framework/core/qxlist.h"
#include "framework/core/qxrect.h"

class RContainer : public QXScriptableObject {
public:
    RContainer(int32_t id, const QXRect& rect);
    ~RContainer() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;

    // The factory of "RContainer".
    static QXScriptableObject* create();
    // The first target with the id from the newest; null when none.
    static RContainer* find(int32_t id);

    // Negative values: none (for z: keep the piece's z).
    void setDropCoords(int32_t x, int32_t y, int32_t z);
    // The rectangle with drop x and drop y put in where they are 0 or more.
    const QXRect& snapPoint();
    void scriptSetDropCoords();

    char letter = 0;
    QXRect rect = QXRect::emptyRect;
    QXRect dropPoint = QXRect::emptyRect;
    int32_t id = 0;
    int32_t filled = 0;
    int32_t dropX = -1;
    int32_t dropY = -1;
    int32_t dropZ = -1;

    static QXList<RContainer> all;
};
