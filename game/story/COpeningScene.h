#pragma once

#include "game/story/CStoryBaseScene.h"

// The opening of a new game: the guide brings the newly named player to the goddess, she tells how the world
// dried out and sends them to restore it, the four starting abilities are granted, and a 3 s white fade
// leads to the temple. Its progress lives in the chain of talk completions; nothing is saved before the end.
class COpeningScene : public CStoryBaseScene
{
public:
    static COpeningScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    void startTalk1();
    void startTalk2();
    void startTalk3();
    void startTalk4();
    void startTalk5();
    // The message of the granted abilities, whose button leads to talk 5.
    void showAbilities();
    // Grants the starting state and fades to the temple.
    void finish();

private:
    template <class T> friend T* createInitialized();
    COpeningScene() = default;
};
