#pragma once

#include "engine/platform/Application.h"

namespace engine
{
class GLView;
}

// The game's application object: sets up the view's design size and frame rate, runs the splash scene and
// starts the services on launch; saves and schedules the local notifications on entering the background;
// resumes sound, signs in again and cancels the notifications on return. One exists for the life of the
// process (the shell makes it before anything else).
class AppDelegate : public engine::Application
{
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    bool applicationDidFinishLaunching() override;

    // The game's view on the director: the orthographic projection (a touch at a design point arrives at that
    // point), the 640-point-wide design area and 60 frames a second. Tests that run game scenes without
    // launching use it too.
    static void setUpView(engine::GLView* view);
    // What the areas below the scenes make through their links (CSceneLinks, CHudLinks): the game's own
    // scenes, menus and HUD. Set at launch; tests that run game scenes without launching set it too.
    static void setUpLinks();
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The process ends (a stop signal, a run of a fixed number of frames, the window closed): the background
    // pass, unless the application is already in the background (closing the window runs it on the way
    // out); then the sound stops and the audio device is closed.
    void applicationWillTerminate();

    // Set once a background pass got past the purchase guard; cleared only by a new launch.
    bool hasBeenInBackground() const { return mHasBeenInBackground; }
    bool isInBackground() const { return mInBackground; }

private:
    bool mHasBeenInBackground = false;
    bool mInBackground = false;
};
