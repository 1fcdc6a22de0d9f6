#pragma once

#include "engine/scene/Sprite.h"

namespace engine
{
namespace extension
{
class ScrollView;
}
} // namespace engine

// The bobbing arrow under a list that tells the player more of it lies below. It shows while the list can
// still scroll down and goes once its end is in view.
class CScrollMark : public engine::Sprite
{
public:
    // Room a list leaves under its view for the mark.
    static constexpr float kRoom = 30.0f;

    // The mark for `view`, centred in the `room` points under the view's bottom edge, in the view's parent.
    static CScrollMark* createUnder(engine::extension::ScrollView* view, float room = kRoom);

    engine::extension::ScrollView* getView() const { return mpView; }
    // Shows the mark exactly when rows lie below the view.
    void follow();

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

private:
    engine::extension::ScrollView* mpView = nullptr;
};
