#pragma once

#include "game/character/CMovableCharacter.h"

class CTempleScene;

// The player standing in front of the offering table: collected offerings fly into it, each catch pushes it
// back a little (unless the no-recoil ability is owned), and touching its body opens the ability menu.
class CTemplePlayer : public CMovableCharacter
{
public:
    static constexpr unsigned kCharacterId = 301;

    static CTemplePlayer* create();
    bool init() override;

    virtual CTempleScene* getTempleScene() const { return mpScene; }
    virtual void setScene(CTempleScene* scene) { mpScene = scene; }

    // Back to the base position (lowered by the banner) and re-reads the no-recoil ability.
    void refresh();
    // The catch: sound, particles in the arrival direction (degrees) and the recoil.
    void onGetItem(float angle);

    const engine::Vec2& getBasePosition() const { return mBasePosition; }
    // Where touches and flights aim: the middle of the figure.
    engine::Vec2 getBodyCenter() const;

private:
    CTempleScene* mpScene = nullptr;
    bool mBouncing = false;
    engine::Vec2 mBasePosition;
    bool mNoRecoil = false;
    unsigned mCatchCount = 0;
};
