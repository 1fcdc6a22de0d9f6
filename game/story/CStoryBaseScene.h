#pragma once

#include "game/ui/CBaseScene.h"

#include <functional>

class CCharacter;

// The stage of the story scenes (the rank-up story, the opening and the ending): the sky, the goddess waiting
// above the top edge with her halo, the guide standing right of the centre, and the story music once the
// scene has entered. Talks run in talk windows without a character of their own; the scenes move these two
// figures instead. No HUD, no banner, no game-clock step.
class CStoryBaseScene : public CBaseScene
{
public:
    static constexpr int kHaloTag = 100;
    static constexpr float kGuideY = 460.0f;
    static constexpr float kGoddessRestY = 500.0f;

    ~CStoryBaseScene() override;

    bool init() override;
    void onEnter() override;
    // Starts the music; the subclasses begin their script after it.
    void onEnterTransitionDidFinish() override;

    // The story music, looping.
    virtual void startBGM();

    // The goddess descends (1.4 s), settles and floats; `done` runs 2.2 s after the call.
    void appearGoddess(std::function<void()> done);
    // The goddess rises above the top edge, ready to descend again; `done` runs 1.9 s after the call.
    void disappearGoddess(std::function<void()> done);
    // The guide hops twice in place in 0.5 s; a hop already running restarts from the ground.
    void jumpRummy();

    CCharacter* getGuide() const { return mpGuide; }
    CCharacter* getGoddess() const { return mpGoddess; }

protected:
    CStoryBaseScene() = default;

private:
    engine::Node* getHalo() const;

    CCharacter* mpGuide = nullptr;
    CCharacter* mpGoddess = nullptr;
};
