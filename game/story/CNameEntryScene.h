#pragma once

#include "game/ui/CBaseScene.h"

#include <string>

class CCharacter;

// The first scene of a new game (and of a replay): the guide meets the player and asks their name, a small
// window takes it, and after its confirmation the guide repeats it and a 1 s white fade leads to the opening.
// The name reaches the save only when confirmed.
class CNameEntryScene : public CBaseScene
{
public:
    static CNameEntryScene* create();

    bool init() override;
    // 1 s after entering: the first-meeting talk.
    void onEnterTransitionDidFinish() override;

    // The story music and the guide's first talk, whose end opens the name window.
    void startRummyTalk();
    // Stores the confirmed name and plays the guide's second talk, whose end fades to the opening.
    void onNameDecided(std::string name);

    CCharacter* getGuide() const { return mpGuide; }

private:
    template <class T> friend T* createInitialized();
    CNameEntryScene() = default;
    void openNameWindow();

    CCharacter* mpGuide = nullptr;
};
