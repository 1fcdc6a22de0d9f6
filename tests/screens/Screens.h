#pragma once

// The screen gallery's table: every scene, window, pop-up and talk of the game in the states that tell
// (new game, mid game, late game, after the ending; empty and full lists; enabled and disabled buttons),
// each reached from a save made by the game's own calls. The gallery program renders them to PNGs and the
// screen checks run over the same table.
#include "game/scene/PlaythroughPlayer.h"

#include <functional>
#include <string>
#include <vector>

namespace screens
{

// The saves the screens start from.
enum class Save
{
    Fresh,   // nothing played: the title of a first start
    New,     // a new game just past its tutorial, level 1
    Mid,     // villages revived, orders open, items in stock, level 5 and more
    Late,    // most of the world green, every item found, feathers to spend
    Cleared, // after the ending
};

class Stage;

struct Screen
{
    const char* name;  // the PNG's name and the check's
    const char* group; // scenes, menus, windows, map
    Save save;
    // Reaches the screen from the save (the title is running); returns the window the player looks at
    // (null for a scene shown without one).
    std::function<engine::Node*(Stage&)> open;
    const char* shows; // what a player should see there
    // For a window opened from another: closes that other one as the player would.
    std::function<void(Stage&)> closeParent = nullptr;
    // A window that lets the scene through on purpose (a pop-up beside the field, a talk).
    bool modal = true;
};

const std::vector<Screen>& table();
// Every screen of the table, and the name a parameterised test gives it: what the checks and the gallery
// benchmark both run over.
std::vector<const Screen*> allScreens();
std::string testNameOf(const Screen* screen);

// The fixed moment the gallery plays at: 2026-12-14 12:00 UTC.
constexpr uint32_t kNow = 1797249600u;

// The game launched on the headless app as the playthrough plays it, with a fixed clock and seed.
class Stage : public scenetest::Playthrough
{
public:
    void TestBody() override {}
    void SetUp() override;
    void TearDown() override;

    // The save of that kind, by the rules' own calls; the title is running afterwards.
    void prepare(Save save);

    void earnTitlesQuietly();
    // Scenes entered as the game enters them, and read until nothing asks for the player.
    CTempleScene* temple();
    CMapScene* map();
    // A HUD menu from the main menu's button of that kind (0 for the main menu itself), slid in.
    CCockpitItem* hudMenu(int mainMenuButton);
    CCockpit* cockpit();
    // Frames of 1/60 s.
    void settle(int frames = 40) { app->stepFrames(frames, kStep); }

    template <class T> static T* shown() { return shownInRunning<T>(); }

    qxtest::HeadlessApp& headless() { return *app; }
    using Playthrough::bringIntoView;
    using Playthrough::drag;
    using Playthrough::reachReady;
    using Playthrough::readAll;
    using Playthrough::findCell;
    using Playthrough::greenByTheRules;
    using Playthrough::isGreen;
    using Playthrough::ruinInReach;
    using Playthrough::tap;
    using Playthrough::tapCell;
    using Playthrough::tapNode;
};

} // namespace screens
