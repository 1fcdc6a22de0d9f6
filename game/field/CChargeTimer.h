#pragma once

#include "engine/scene/Node.h"
#include "game/common/CTimer.h"

class CMapSceneCallbacks;

// Measures how long a finger rests on a greenable cell: charges come on a fixed timetable (0.2 s, then the
// charge interval per further level of the greening ability, then, with goddess energy, one goddess charge of
// three intervals). Every new count and the progress of the current period go to the map scene.
class CChargeTimer : public engine::Node
{
public:
    static CChargeTimer* create();

    void update(float dt) override;

    virtual CMapSceneCallbacks* getMapScene() const { return mpMapScene; }
    virtual void setMapScene(CMapSceneCallbacks* scene) { mpMapScene = scene; }

    // Begins a hold from charge 0.
    void start();
    // Ends a hold: count 0, no further updates.
    void stop();

    unsigned getChargeCount() const { return mChargeCount; }
    bool isUpdating() const { return mIsUpdating; }

    static constexpr float kFirstPeriod = 0.2f;

private:
    void report(unsigned charges, bool goddess);

    CMapSceneCallbacks* mpMapScene = nullptr;
    CTimer mChargeTimer;
    unsigned mChargeCount = 0;
    bool mIsUpdating = false;
};
