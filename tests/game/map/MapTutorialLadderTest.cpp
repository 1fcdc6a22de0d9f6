/*
 * Checks which tutorial rows fire for a player state, with no scene and no save involved. Each
 * case builds a CMapTutorialState by hand, hands it to CMapTutorial::getRowsToRun and compares the
 * answer as short strings. The first test starts each case from seasoned(), a state in which
 * nothing fires, and changes it just enough to reach one situation; the second walks the row table
 * itself. Because run() keeps the rows in the order given, an expected list fixes their order as
 * well.
 */
#include "game/map/CMapTutorial.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

using Action = CMapTutorial::Action;

// The numbers are flags already set, which for a talk means that it has been seen. Stamina gets a
// value above 0 here, since the case for talk 39 sets it to 0 to show an exhausted player.
CMapTutorialState withFlags(std::initializer_list<unsigned> flags)
{
    CMapTutorialState state;
    state.stamina = 10;
    for (unsigned n : flags)
    {
        state.flags[n] = true;
    }
    return state;
}

// A player past the basic tutorial on map 1, with nothing new to be told.
CMapTutorialState seasoned()
{
    // Flag 14 is missing from the list, so a case that only changes the map to 4 still gets that
    // map's introduction.
    CMapTutorialState state = withFlags({2, 3, 4, 5, 6, 7, 9, 10, 11, 20, 29, 35, 36, 37, 38, 39, 40});
    state.map = 1;
    state.level = 3;
    state.step = 11;
    state.missionUnlocked = true;
    return state;
}

// What a check runs: the talk of each talk row, "arrows" or "wait".
std::vector<std::string> run(const CMapTutorialState& state)
{
    std::vector<std::string> out;
    for (const CMapTutorial::Row* row : CMapTutorial::getRowsToRun(state))
    {
        switch (row->action)
        {
        case Action::TALK:
            // The number is asked from getTalk with the state, because the map introduction
            // depends on where the player is: on map 4 it is talk 14.
            out.push_back("talk " + std::to_string(CMapTutorial::getTalk(*row, state)));
            break;
        case Action::ARROWS:
            out.push_back("arrows");
            break;
        case Action::WAIT:
            out.push_back("wait");
            break;
        }
    }
    return out;
}

TEST(MapTutorialLadderTest, EachRowAnswersItsOwnSituation)
{
    // Each function in the table receives a seasoned() state. Those that assign withFlags(...)
    // throw that base away, so map, level, step and the unlocked mission return to their defaults
    // unless the case sets them again.
    const struct
    {
        const char* what;
        std::function<void(CMapTutorialState&)> set;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing new", [](CMapTutorialState&) {}, {}},
        {"first visit to map 4", [](CMapTutorialState& s) { s.map = 4; }, {"talk 14"}},
        {"map 4 seen", [](CMapTutorialState& s) { s.map = 4, s.flags[14] = true; }, {}},
        {"a new game on map 1", [](CMapTutorialState& s) { s = withFlags({}), s.map = 1; }, {"talk 2"}},
        {"level 3 reached in the tutorial", [](CMapTutorialState& s) { s.flags[9] = false; }, {"talk 9"}},
        {"level 2 goes on to the arrows",
         [](CMapTutorialState& s) { s = withFlags({2}), s.map = 1, s.level = 2, s.step = 3; },
         {"talk 4", "arrows"}},
        {"marked cells", [](CMapTutorialState& s) { s = withFlags({2}), s.map = 1, s.step = 3; }, {"arrows"}},
        {"halfway through the marked cells",
         [](CMapTutorialState& s) { s = withFlags({2}), s.map = 1, s.step = 6; },
         {"talk 3"}},
        {"halfway, talk 3 seen",
         [](CMapTutorialState& s) {
             s = withFlags({2, 3}), s.step = 6;
         },
         {"arrows"}},
        {"marked cells done",
         [](CMapTutorialState& s) {
             // Step 6 asked for talk 3 and step 11 asks for talk 5, so the two steps stand for
             // halfway and finished.
             s = withFlags({2, 3}), s.step = 11;
         },
         {"talk 5"}},
        {"no village yet",
         [](CMapTutorialState& s) {
             s = withFlags({2, 3, 5}), s.step = 11;
         },
         {"wait"}},
        {"first village",
         [](CMapTutorialState& s) {
             // The revived village is the one difference from the case above, and it turns the
             // wait into talk 6.
             s = withFlags({2, 3, 5}), s.step = 11, s.villageRevived = true;
         },
         {"talk 6"}},
        {"goddess energy given",
         [](CMapTutorialState& s) {
             // Flag 6 is enough to move on to talk 7, although the village is not marked as
             // revived in this state.
             s = withFlags({2, 3, 5, 6}), s.step = 11;
         },
         {"talk 7"}},
        {"charging learnt",
         [](CMapTutorialState& s) {
             s = withFlags({2, 3, 5, 6, 7}), s.step = 11;
         },
         {"wait"}},
        {"rank 9", [](CMapTutorialState& s) { s.rank = 9, s.flags[11] = false; }, {"talk 11"}},
        {"first rank", [](CMapTutorialState& s) { s.rank = 1, s.flags[10] = false; }, {"talk 10"}},
        {"first order", [](CMapTutorialState& s) { s.openOrder = true, s.flags[29] = false; }, {"talk 29"}},
        {"first town", [](CMapTutorialState& s) { s.townRevived = true, s.flags[36] = false; }, {"talk 36"}},
        {"first shrine",
         [](CMapTutorialState& s) { s.shrineEnabled = true, s.flags[38] = false; },
         {"talk 38"}},
        {"first ruin", [](CMapTutorialState& s) { s.ruinEnabled = true, s.flags[37] = false; }, {"talk 37"}},
        {"the trial",
         [](CMapTutorialState& s) { s.missionUnlocked = false, s.rank = 1, s.flags[35] = false; },
         {"talk 35"}},
        {"the trial needs a rank",
         [](CMapTutorialState& s) { s.missionUnlocked = false, s.flags[35] = false; },
         {}},
        {"after the temple's first talk",
         [](CMapTutorialState& s) { s.flags[21] = true, s.flags[20] = false; },
         {"talk 20"}},
        {"out of stamina", [](CMapTutorialState& s) { s.stamina = 0, s.flags[39] = false; }, {"talk 39"}},
        {"after the feathers", [](CMapTutorialState& s) { s.flags[40] = false; }, {"talk 40"}},
        {"the higher row wins",
         [](CMapTutorialState& s) { s.rank = 9, s.flags[10] = false, s.flags[11] = false; },
         {"talk 11"}},
    };
    for (const auto& c : cases)
    {
        CMapTutorialState state = seasoned();
        c.set(state);
        EXPECT_EQ(run(state), c.expected) << c.what;
    }
}

TEST(MapTutorialLadderTest, TalksAreOneTimeAndOnlyTheFirstVillageTalkWaits)
{
    for (const CMapTutorial::Row& row : CMapTutorial::getRows())
    {
        // The map introduction is left out because the flag that remembers it follows from the
        // map, as 14 does for map 4, and not from the constant in the row.
        if (row.action != Action::TALK || row.talk == CMapTutorial::kMapIntroTalk)
        {
            continue;
        }
        CMapTutorialState state = withFlags({row.talk});
        state.map = 1;
        EXPECT_FALSE(CMapTutorial::isOpen(row, state)) << row.name << ": a seen talk never opens again";
        // Comparing the two conditions checks both directions: talk 6 must have a delay, and the
        // other talks must have none.
        EXPECT_EQ(row.delay > 0.0f, row.talk == 6) << row.name;
    }
    // A map whose introduction has no flag to remember it is not introduced at all.
    CMapTutorialState state = seasoned();
    state.map = 40;
    EXPECT_TRUE(run(state).empty());
}

} // namespace
