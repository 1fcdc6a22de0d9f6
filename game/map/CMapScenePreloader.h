#pragma once

class CMapScene;

// Builds the map scene ahead, a piece a frame, while another scene runs (the temple), so that the change to
// the map finds it built instead of building all of it in the fade's first frame.
class CMapScenePreloader
{
public:
    static CMapScenePreloader& instance();

    // Starts building for the map the save stands on; a scene built earlier and not taken is dropped.
    void start();
    // One piece of the building; false when there is nothing (left) to do.
    bool step();
    // Drops whatever was built.
    void cancel();

    bool isReady() const;
    // The scene as far as it is built (null before the first step); it stays the preloader's.
    CMapScene* peek() const { return mpScene; }
    // The scene built ahead when it is whole and still fits (the same map, its tile map still its own, no
    // banner it was laid out for gone since), for the caller to run; null otherwise. Either way the preloader
    // lets go of it.
    CMapScene* take();

    // The pieces a whole build takes.
    static constexpr unsigned kStepCount = 3;

private:
    CMapScene* mpScene = nullptr; // retained
    unsigned mMapNo = 0;
    unsigned mNextStep = kStepCount;
};
