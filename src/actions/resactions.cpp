/*
 * Loads and unloads resources and drops treasures as steps of a sequence. The two load actions
 * hand the registry a link and finish when it is called; pending marks that wait, and their
 * destructors cancel the request only while it is set. Unloading and dropping wait for no answer
 * and end within start.
 */
#include "actions/resactions.h"

#include <cstdlib>

#include "runtime/currentscene.h"
#include "runtime/registry.h"

LoadResourceGroupAction::~LoadResourceGroupAction() {
    if (pending) ResourceRegistry::cancelLoadResource(groupId, "RGrp");
}

void LoadResourceGroupAction::start() {
    const QXLinkToObj<LoadResourceGroupAction> link(this, &LoadResourceGroupAction::groupLoaded);
    // Set before the request, so that an answer arriving inside the call is not overwritten;
    // otherwise pending would stay 1 and the destructor would cancel a load that had finished.
    pending = 1;
    ResourceRegistry::startLoadingGroup(groupId, &link);
}

void LoadResourceGroupAction::groupLoaded() {
    pending = 0;
    ResourceRegistry::loadGroup(groupId);
    finish();
}

// A halt asks for the group directly instead of waiting for the link, and does not finish.
void LoadResourceGroupAction::halt() {
    pending = 0;
    ResourceRegistry::loadGroup(groupId);
}

void UnloadResourceGroupAction::start() {
    ResourceRegistry::unloadGroup(groupId);
    finish();
}

void UnloadResourceGroupAction::halt() { ResourceRegistry::unloadGroup(groupId); }

LoadResourceAction::~LoadResourceAction() {
    if (pending) ResourceRegistry::cancelLoadResource(id, type.c_str());
}

void LoadResourceAction::start() {
    const QXLinkToObj<LoadResourceAction> link(this, &LoadResourceAction::arrived);
    pending = 1;
    ResourceRegistry::loadResource(id, type.c_str(), &link);
}

void LoadResourceAction::arrived() {
    pending = 0;
    finish();
}

void LoadResourceAction::halt() {
    pending = 0;
    ResourceRegistry::cancelLoadResource(id, type.c_str());
}

void TreasureAction::drop() { sceneDropTreasure(animId, toolId, x, y, z, 1, pickupWaveId); }

void TreasureAction::start() {
    drop();
    complete();
}

// The treasure is dropped even when the step is cut short; only the completion is left out.
void TreasureAction::halt() { drop(); }

namespace {

int32_t nextNumber() { return std::atoi(nextActionWord()); }

Action* makeLoadGroup() { return new LoadResourceGroupAction(static_cast<int16_t>(nextNumber())); }
Action* makeUnloadGroup() { return new UnloadResourceGroupAction(static_cast<int16_t>(nextNumber())); }
Action* makeLoadResource() {
    const std::string type = nextActionWord();
    return new LoadResourceAction(type.c_str(), nextNumber());
}
Action* makeTreasure() {
    // Declarators are evaluated left to right, which keeps the words in script order; as arguments
    // of one call their order would be unspecified.
    const int32_t anim = nextNumber(), tool = nextNumber(), x = nextNumber(), y = nextNumber(), z = nextNumber(),
                  wave = nextNumber();
    return new TreasureAction(static_cast<int16_t>(anim), tool, x, y, z, wave);
}

QXSR loadGroupClass("LoadResourceGroupAction",
                    scriptFactory<SOBLoadResourceGroupActionAdapter, makeLoadGroup>);
QXSR unloadGroupClass("UnloadResourceGroupAction",
                      scriptFactory<SOBUnloadResourceGroupActionAdapter, makeUnloadGroup>);
QXSR loadResourceClass("LoadResourceAction", scriptFactory<SOBLoadResourceActionAdapter, makeLoadResource>);
QXSR treasureClass("TreasureAction", scriptFactory<SOBTreasureActionAdapter, makeTreasure>);

}  // namespace
