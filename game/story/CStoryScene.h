#pragma once

#include "game/story/CStoryBaseScene.h"

#include <functional>

namespace engine
{
class Scene;
}

// The short story after a rank-up from 1 to 9: the goddess descends, she and the guide talk about what the
// people of the greening world are doing, she leaves, and the game returns to the map.
class CStoryScene : public CStoryBaseScene
{
public:
    static constexpr unsigned kStoryCount = 9;

    static CStoryScene* create();

    // The talk of that rank (ranks above 9 show the last) and the screen view for the rank as given.
    void setStory(unsigned rank);
    unsigned getStoryIndex() const { return mStoryIndex; }

    // One action tick after the music starts, the goddess descends; her arrival starts the talk.
    void onEnterTransitionDidFinish() override;
    void startTalk();

    // Makes the scene the story returns to: the map scene (CMapScene::create) by default when the build has
    // one (game/map or game/scenes/map). With none, or a factory that gives null, the story stays where it is
    // at its end.
    static void setMapSceneFactory(std::function<engine::Scene*()> factory);

private:
    template <class T> friend T* createInitialized();
    CStoryScene() = default;
    void endStory();

    unsigned mStoryIndex = 0;
};
