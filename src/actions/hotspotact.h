// ShowHotSpotAction and HideHotSpotAction: show or hide a screen object
// (the hotspot a script variable holds, looked up at creation) and
// complete at once; a halt does the same. Made without a target (after
// "Hotspot not found!"), start completes at once and halt does nothing.
#pragma once

#include "actions/action.h"

class QXTrinket;

class ShowHotSpotAction : public Action {
public:
    explicit ShowHotSpotAction(QXTrinket* target) : target(target) {}
    void start() override;
    void halt() override;

    QXTrinket* target = nullptr;  // not owned
};

class HideHotSpotAction : public Action {
public:
    explicit HideHotSpotAction(QXTrinket* target) : target(target) {}
    void start() override;
    void halt() override;

    QXTrinket* target = nullptr;  // not owned
};

class SOBShowHotSpotActionAdapter : public SOBActionAdapter {};
class SOBHideHotSpotActionAdapter : public SOBActionAdapter {};
