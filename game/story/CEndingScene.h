#pragma once

#include "game/story/CStoryBaseScene.h"

namespace engine
{
namespace ui
{
class Scale9Sprite;
}
} // namespace engine

// The ending, after the rank-up to 10: the guide congratulates the player, the goddess comes to take them
// home, the villagers of the world beg them to stay in a farewell view at the temple, the goddess makes the
// player the world's supreme god, and a 5 s white fade leads to the congratulation scene. Saves nothing.
class CEndingScene : public CStoryBaseScene
{
public:
    static constexpr int kFarewellRows = 6;
    static constexpr int kFarewellColumns = 8;

    static CEndingScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    void startTalk1();
    void startTalk2();
    void startTalk3();
    void startTalk4();
    void startTalk5();
    // Fades to the farewell view (built while the screen is covered), the farewell music, then talk 4.
    void showTemple();
    // Fades the farewell view away, then talk 5.
    void dismissTemple();
    // Fills the holder: the temple, 48 hopping villagers in six rows, the temple's front.
    void buildFarewellView();
    // The music fades out and a 5 s white fade leads to the congratulation scene.
    void finish();

    engine::Node* getFarewellHolder() const { return mpHolder; }
    engine::ui::Scale9Sprite* getFadeChip() const { return mpFadeChip; }

private:
    template <class T> friend T* createInitialized();
    CEndingScene() = default;

    engine::Node* mpHolder = nullptr;
    engine::ui::Scale9Sprite* mpFadeChip = nullptr;
};
