#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

class CCharacter;
class CTempleScene;

// The guide at the top right of the temple: dressed as the guide of the collection priority, glowing while
// the fever charge is full or a fever runs, hopping while a fever runs. Touching it opens the guide window.
class CTempleRummy : public engine::Node
{
public:
    static constexpr int kParticleTag = 100;

    static CTempleRummy* create();
    bool init() override;
    void update(float dt) override;

    virtual CTempleScene* getTempleScene() const { return mpScene; }
    virtual void setScene(CTempleScene* scene) { mpScene = scene; }

    // Back to its resting place (lowered by the banner) in the figure of the current priority.
    void refresh();
    void startHopping();
    void stopHopping();
    void showChargeEffect();
    void hideChargeEffect();

    // Seconds of one hop: halved by the dance ability.
    static float getHopSeconds(bool dance);

    engine::Node* getBodyNode() const { return mpBodyNode; }
    CCharacter* getCharacter() const { return mpCharacter; }
    const engine::Vec2& getBasePosition() const { return mBasePosition; }
    bool isShifted() const { return mShifted; }

private:
    static constexpr float kColumnShift = 64.0f;

    // The figure's middle in the guide's space: what a touch must come near.
    engine::Vec2 getFigureCenter() const;

    CTempleScene* mpScene = nullptr;
    engine::Node* mpBodyNode = nullptr;
    CCharacter* mpCharacter = nullptr;
    engine::Vec2 mBasePosition;
    bool mShifted = false;
};
