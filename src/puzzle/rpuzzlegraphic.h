// RPuzzleGraphic: a clue picture of a drag-the-answer puzzle at a point
// ("RPuzzleGraphic" id, x, y, z, hide on solve). The puzzle sets its picture
// from the drawn data set; the picture stands still on its first frame,
// cannot be clicked or dragged, and is hidden at solve time when marked.
// The object's own rectangle stays empty. Every live picture is in
// RPuzzleGraphic::all, the newest first.
#pragma once

#include <cstdint>

#include "framework/core/qxlist.h"
#include "framework/media/qxtrinket.h"

class RAnimation;

class RPuzzleGraphic : public QXTrinket {
public:
    RPuzzleGraphic(int32_t id, int32_t x, int32_t y, int32_t z, int32_t hideOnSolve);
    ~RPuzzleGraphic() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    // The picture is a trinket of its own, drawn by the window.
    void draw() override {}

    static QXScriptableObject* create();
    static RPuzzleGraphic* find(int32_t id);

    // A new picture animation of the resource, shown on its first frame.
    void setPicture(int16_t resourceId);
    void show() override;
    void hide() override;

    int32_t id = 0;
    int32_t pictureX = 0, pictureY = 0, pictureZ = 0;
    int16_t resourceId = 0;
    RAnimation* picture = nullptr;  // owned
    int32_t hideOnSolve = 0;

    static QXList<RPuzzleGraphic> all;
};
