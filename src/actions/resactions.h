// Actions that load data and hand out treasures in order with the other
// steps of a queue:
// - LoadResourceGroupAction loads a group in the background and finishes
//   when it is in memory; a halt loads it at once, without completing.
// - UnloadResourceGroupAction marks a group for unloading and finishes.
// - LoadResourceAction fetches one resource ahead of its use and finishes
//   when it has arrived; a halt withdraws the request.
// - TreasureAction drops a treasure into the current scene and completes;
//   a halt drops it too.
// Script classes of the same names; the adapters add no members.
#pragma once

#include <string>

#include "actions/action.h"

class LoadResourceGroupAction : public Action {
public:
    explicit LoadResourceGroupAction(int16_t groupId) : groupId(groupId) {}
    // Withdraws a request still pending, so the registry never calls back.
    ~LoadResourceGroupAction() override;
    void start() override;
    void halt() override;
    // The registry's completion: builds the group, then finishes.
    void groupLoaded();

    int16_t groupId;
    int32_t pending = 0;  // a request the registry has not answered yet
};

class UnloadResourceGroupAction : public Action {
public:
    explicit UnloadResourceGroupAction(int16_t groupId) : groupId(groupId) {}
    void start() override;
    void halt() override;

    int16_t groupId;
};

class LoadResourceAction : public Action {
public:
    LoadResourceAction(const char* type, int32_t id) : type(type ? type : ""), id(id) {}
    // Withdraws a request still pending.
    ~LoadResourceAction() override;
    void start() override;
    void halt() override;
    // The registry's completion: finishes.
    void arrived();

    std::string type;
    int32_t id;
    int32_t pending = 0;
};

class TreasureAction : public Action {
public:
    TreasureAction(int16_t animId, int32_t toolId, int32_t x, int32_t y, int32_t z, int32_t pickupWaveId)
        : animId(animId), toolId(toolId), x(x), y(y), z(z), pickupWaveId(pickupWaveId) {}
    void start() override;
    void halt() override;

    int16_t animId;
    int32_t toolId;
    int32_t x, y, z;
    int32_t pickupWaveId;

private:
    void drop();
};

class SOBLoadResourceGroupActionAdapter : public SOBActionAdapter {};
class SOBUnloadResourceGroupActionAdapter : public SOBActionAdapter {};
class SOBLoadResourceActionAdapter : public SOBActionAdapter {};
class SOBTreasureActionAdapter : public SOBActionAdapter {};
