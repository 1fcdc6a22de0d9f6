#pragma once

#include "game/story/CStoryBaseScene.h"

// The short story after a rank-up from 1 to 9: the goddess descends, she and the guide talk about what the
// people of the greening world are doing, she leaves, and the game returns to the map (the map scene the
// scene links make; without one the story stays where it is at its end).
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

private:
    template <class T, class Init> friend T* createAutoreleased(Init init);
    CStoryScene() = default;
    void endStory();

    unsigned mStoryIndex = 0;
};
