#pragma once

#include <bitset>
#include <vector>

// What the map tutorial looks at, read once per check.
struct CMapTutorialState
{
    unsigned map = 0;
    unsigned level = 0;
    unsigned step = 0;
    unsigned rank = 0;
    unsigned stamina = 0;
    bool villageRevived = false;
    bool townRevived = false;
    bool shrineEnabled = false;
    bool ruinEnabled = false;
    bool openOrder = false;
    bool missionUnlocked = false;
    // Tutorial flag n at n.
    std::bitset<64> flags;

    bool flag(unsigned n) const { return n < flags.size() && flags[n]; }
};

// The map tutorial's ladder: rows read from the top, each a condition, what it opens and what runs when its
// talk closes. Every talk is shown once (its flag remembers it), so a row whose talk was seen is passed by.
// The first open row ends the check, but for the few that let it go on.
class CMapTutorial
{
public:
    enum class Action
    {
        TALK,
        // Arrows over the next marked cell.
        ARROWS,
        // Nothing until the basic tutorial moves on.
        WAIT,
    };
    // What runs when a row's talk closes.
    enum class Closing
    {
        NONE,
        CHECK_AGAIN,
        GREEN_DESERT_TOAST,
        BASIC_TUTORIAL_DONE,
        TAP_RUIN_TOAST,
        GODDESS_GIFT,
        HOLD_DESERT_TOAST,
        FEATHER_GIFT,
    };
    // Marked cells lead the player up to this step.
    static constexpr unsigned kLastTutorialStep = 10;
    // The talk of a row that shows the map's own introduction (TutorialTalk::kMapIntroBase + map).
    static constexpr unsigned kMapIntroTalk = 0;

    struct Row
    {
        const char* name;
        bool (*applies)(const CMapTutorialState&);
        Action action;
        unsigned talk;
        Closing closing;
        // Seconds before the talk opens.
        float delay;
        // The check goes on to the next rows after this one.
        bool goesOn;
    };

    static const std::vector<Row>& getRows();
    static unsigned getTalk(const Row& row, const CMapTutorialState& state);
    // Its condition holds and its talk, if any, can still be shown.
    static bool isOpen(const Row& row, const CMapTutorialState& state);
    // The rows one check runs, in order.
    static std::vector<const Row*> getRowsToRun(const CMapTutorialState& state);
};
