#pragma once

#include "game/common/CTimer.h"
#include "game/ui/CBaseScene.h"

#include <cstdint>

// The first scene: shows the start-up picture, loads everything the game needs in one frame (sheets and
// textures, master data, save data, sounds and volumes), signs in to the game server, asks for the
// interstitial frequency, then fades to the title. Nothing it does can stop the game: a server that does
// not answer is left to answer later, or never.
class CSplashScene : public CBaseScene
{
public:
    static CSplashScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void update(float dt) override;

    // The sprite sheets in loading order, and the textures drawn with nearest-neighbour filtering.
    static const char* const kSheets[6];
    static const char* const kPixelTextures[8];

    // A fixed seed for the random generator instead of the time (a run that must repeat itself).
    static void setRandomSeed(uint32_t seed);

    // The loading step the splash runs on its second frame; the start-up benchmark runs it on its own.
    static void loadGameResources();

private:
    void setUp();

    CTimer mShowTimer;
};
