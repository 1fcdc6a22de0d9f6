#pragma once

#include "engine/renderer/DrawState.h"
#include "game/common/CTimer.h"
#include "game/ui/CBaseScene.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The first scene: shows the start-up picture, loads everything the game needs (sheets and textures, master
// data, save data, sounds and volumes) in steps between frames while the picture stays drawn, signs in to the
// game server, asks for the interstitial frequency, then fades to the title. Nothing it does can stop the
// game: a server that does not answer is left to answer later, or never.
class CSplashScene : public CBaseScene
{
public:
    static CSplashScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void update(float dt) override;

    // The start-up picture (a loose texture) and how many times its size it is drawn.
    static const char* const kStartUpPicture;
    static constexpr float kStartUpPictureScale = 4.0f;

    // The sprite sheets in loading order, and the textures drawn with nearest-neighbour filtering.
    static const char* const kSheets[6];
    static const char* const kPixelTextures[8];

    // A fixed seed for the random generator instead of the time (a run that must repeat itself).
    static void setRandomSeed(uint32_t seed);

    // A loading step answers whether it is done; one that is not runs again on the next frame.
    using LoadingStep = std::function<bool()>;

    // The loading cut into steps, in the order the game needs them (the master data before the save, both
    // before any volume is read); each takes a part small enough that a frame waits for no more. With
    // `decodeAhead` the pictures are decoded on the texture cache's loader thread and made into textures one
    // a frame; a sheet's step waits for its picture, at most the frames given here, then loads it itself.
    static std::vector<LoadingStep> makeLoadingSteps(bool decodeAhead);
    static void setDecodeWaitFrames(unsigned frames);
    // Off for a run that must repeat itself frame for frame: a thread's timing, or the clock's, then
    // decides no frame, and the steps go one a frame.
    static void setDecodeAhead(bool decodeAhead);
    // Otherwise steps go on in a frame until they have taken this long, or one is not yet done: by default
    // well inside a frame at 60 frames a second, beside the splash's own drawing (nothing, as it stays
    // still).
    static constexpr double kStepTime = 0.010;
    static void setStepTime(double seconds);
    // The clock that time is read from (null: the steady clock); a test's moves as it says.
    using Clock = std::chrono::steady_clock::time_point (*)();
    static void setClock(Clock clock);
    // Every step at once; the start-up benchmark runs it on its own.
    static void loadGameResources();

    // The loading steps run so far, and how many there are (0 until the set-up has begun).
    size_t getLoadingStepsDone() const { return mNextStep; }
    size_t getLoadingStepCount() const { return mSteps.size(); }
    // The same of the warm-ups.
    size_t getWarmUpsDone() const { return mNextWarmUp; }
    size_t getWarmUpCount() const { return mWarmUps.size(); }
    // The states of the draws of nothing made so far, as the renderer gave them.
    const std::vector<engine::DrawState>& getPreparedDraws() const { return mPreparedDraws; }

private:
    void setUp();
    void runSteps();
    // A software rasterizer builds the code of each state a draw is made in at its first draw, tens of
    // milliseconds a state, in whatever frame that is: the title's fade, the temple's, the map's. The
    // warm-ups have those the title, the temple and the map draw in first built while the splash shows, in
    // the frames where a step waits for the loader and then, those left, one a frame before the title.
    struct WarmUp
    {
        LoadingStep run;
        bool speck; // drawn for a frame, taken away on the next; else a draw of nothing, needing no frame
    };
    std::vector<WarmUp> makeWarmUps();
    void runWarmUp();
    // A run that repeats itself does them first, where no frame waits on time: each speck in two frames of
    // its own, the draws of nothing at once.
    void runWarmUpsTogether();
    void finishSetUp();

    CTimer mShowTimer;
    std::vector<LoadingStep> mSteps;
    size_t mNextStep = 0;
    std::vector<WarmUp> mWarmUps;
    size_t mNextWarmUp = 0;
    std::vector<engine::DrawState> mPreparedDraws;
    bool mLoading = false;
};
