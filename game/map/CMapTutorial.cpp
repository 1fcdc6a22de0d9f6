/*
 * Decides which tutorial steps are due, using an ordered table and a snapshot of the player's
 * progress. getRowsToRun walks the table from getRows and asks isOpen about each row, which in
 * turn uses getTalk to find the flag to test. Nothing is shown or saved here: the caller runs the
 * chosen rows, and a seen talk comes back as a flag in the next snapshot. The order of the table
 * is therefore part of the logic, as an open row normally hides those below it.
 */
#include "game/map/CMapTutorial.h"

#include "game/savedata/CSavedataUser.h"
#include "game/savedata/TutorialTalks.h"

namespace
{

using State = CMapTutorialState;
using Action = CMapTutorial::Action;
using Closing = CMapTutorial::Closing;

// Shared by the halfway talk and the arrows, so both cover the same stretch: step 10 still counts,
// step 11 does not.
bool markedCells(const State& s)
{
    return s.flag(TutorialTalk::kFirstMap) && s.step <= CMapTutorial::kLastTutorialStep;
}

} // namespace

// Built once and never changed, so pointers to its rows stay valid after a check. Position matters
// when editing: the halfway talk must stay above the arrows, which are open at each step up to 10
// and end the check. Likewise the waiting row holds back the rank, order and town talks until the
// basic tutorial's last talk is seen, and rank 9 comes before the first rank so that it wins when
// both are unseen.
const std::vector<CMapTutorial::Row>& CMapTutorial::getRows()
{
    // clang-format off
    static const std::vector<Row> rows = {
        {"map intro", [](const State& s) { return s.map >= 2; }, Action::TALK, kMapIntroTalk, Closing::NONE, 0.0f, false},
        {"first map intro", [](const State& s) { return s.map == 1; }, Action::TALK, TutorialTalk::kFirstMap, Closing::GREEN_DESERT_TOAST, 0.0f, false},
        {"level 3", [](const State& s) { return s.level >= 3; }, Action::TALK, TutorialTalk::kBasicTutorialDone, Closing::BASIC_TUTORIAL_DONE, 0.0f, false},
        {"level 2", [](const State& s) { return s.level == 2; }, Action::TALK, TutorialTalk::kFirstLevelUp, Closing::NONE, 0.0f, true},
        {"halfway through the marked cells", [](const State& s) { return markedCells(s) && s.step == 6; }, Action::TALK, TutorialTalk::kMarkedCellsHalfway, Closing::CHECK_AGAIN, 0.0f, false},
        {"next marked cell", markedCells, Action::ARROWS, 0, Closing::NONE, 0.0f, false},
        {"reviving", [](const State&) { return true; }, Action::TALK, TutorialTalk::kReviving, Closing::TAP_RUIN_TOAST, 0.0f, false},
        {"first village", [](const State& s) { return s.villageRevived; }, Action::TALK, TutorialTalk::kFirstVillage, Closing::GODDESS_GIFT, 3.0f, false},
        {"charging", [](const State& s) { return s.flag(TutorialTalk::kFirstVillage); }, Action::TALK, TutorialTalk::kCharging, Closing::HOLD_DESERT_TOAST, 0.0f, false},
        {"basic tutorial running", [](const State& s) { return !s.flag(TutorialTalk::kBasicTutorialDone); }, Action::WAIT, 0, Closing::NONE, 0.0f, false},
        {"rank 9", [](const State& s) { return s.rank >= 9; }, Action::TALK, TutorialTalk::kRankNine, Closing::NONE, 0.0f, false},
        {"first rank", [](const State& s) { return s.rank > 0; }, Action::TALK, TutorialTalk::kFirstRank, Closing::NONE, 0.0f, false},
        {"first order", [](const State& s) { return s.openOrder; }, Action::TALK, TutorialTalk::kFirstOrder, Closing::NONE, 0.0f, false},
        {"first town", [](const State& s) { return s.townRevived; }, Action::TALK, TutorialTalk::kFirstTown, Closing::NONE, 0.0f, false},
        {"first shrine", [](const State& s) { return s.shrineEnabled; }, Action::TALK, TutorialTalk::kFirstShrine, Closing::NONE, 0.0f, false},
        {"first ruin", [](const State& s) { return s.ruinEnabled; }, Action::TALK, TutorialTalk::kFirstRuin, Closing::NONE, 0.0f, false},
        {"trial", [](const State& s) { return !s.missionUnlocked && s.rank > 0; }, Action::TALK, TutorialTalk::kTrial, Closing::NONE, 0.0f, false},
        {"after the temple's first talk", [](const State& s) { return s.flag(TutorialTalk::kOfferings); }, Action::TALK, TutorialTalk::kWhereToGreen, Closing::NONE, 0.0f, false},
        {"out of stamina", [](const State& s) { return s.stamina == 0; }, Action::TALK, TutorialTalk::kOutOfStamina, Closing::FEATHER_GIFT, 0.0f, false},
        {"after the feathers", [](const State& s) { return s.flag(TutorialTalk::kOutOfStamina); }, Action::TALK, TutorialTalk::kAfterFeathers, Closing::NONE, 0.0f, false},
    };
    // clang-format on
    return rows;
}

// The action is tested too, because arrow and waiting rows also carry talk 0 and would otherwise
// be given an introduction's number. On map 2 the intro row yields kMapIntroBase + 2.
unsigned CMapTutorial::getTalk(const Row& row, const CMapTutorialState& state)
{
    return row.talk == kMapIntroTalk && row.action == Action::TALK ? state.map + TutorialTalk::kMapIntroBase
                                                                   : row.talk;
}

bool CMapTutorial::isOpen(const Row& row, const CMapTutorialState& state)
{
    if (!row.applies(state))
    {
        return false;
    }
    // These rows have no talk to remember, so they open again at each check for as long as their
    // condition holds.
    if (row.action != Action::TALK)
    {
        return true;
    }
    const unsigned talk = getTalk(row, state);
    // A number outside the flag range reads as unseen in every snapshot, so without the bounds its
    // talk would open at each check. Such a row counts as closed and the walk moves on.
    return talk >= 1 && talk <= CSavedataUser::kTutorialFlagCount && !state.flag(talk);
}

// Returns an empty list when no row is open. At level 2, map 1 and step 6, with only the first
// map's talk seen, it returns the level-up row and then the halfway row; once both are seen, the
// next check returns just the arrows.
std::vector<const CMapTutorial::Row*> CMapTutorial::getRowsToRun(const CMapTutorialState& state)
{
    std::vector<const Row*> run;
    for (const Row& row : getRows())
    {
        if (!isOpen(row, state))
        {
            continue;
        }
        run.push_back(&row);
        if (!row.goesOn)
        {
            break;
        }
    }
    return run;
}
