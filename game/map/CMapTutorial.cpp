#include "game/map/CMapTutorial.h"

#include "game/savedata/CSavedataUser.h"

namespace
{

using State = CMapTutorialState;
using Action = CMapTutorial::Action;
using Closing = CMapTutorial::Closing;

bool markedCells(const State& s)
{
    return s.flag(2) && s.step <= CMapTutorial::kLastTutorialStep;
}

} // namespace

const std::vector<CMapTutorial::Row>& CMapTutorial::getRows()
{
    // clang-format off
    static const std::vector<Row> rows = {
        {"map intro", [](const State& s) { return s.map >= 2; }, Action::TALK, kMapIntroTalk, Closing::NONE, 0.0f, false},
        {"first map intro", [](const State& s) { return s.map == 1; }, Action::TALK, 2, Closing::GREEN_DESERT_TOAST, 0.0f, false},
        {"level 3", [](const State& s) { return s.level >= 3; }, Action::TALK, kFlagBasicTutorial, Closing::BASIC_TUTORIAL_DONE, 0.0f, false},
        {"level 2", [](const State& s) { return s.level == 2; }, Action::TALK, 4, Closing::NONE, 0.0f, true},
        {"halfway through the marked cells", [](const State& s) { return markedCells(s) && s.step == 6; }, Action::TALK, 3, Closing::CHECK_AGAIN, 0.0f, false},
        {"next marked cell", markedCells, Action::ARROWS, 0, Closing::NONE, 0.0f, false},
        {"reviving", [](const State&) { return true; }, Action::TALK, 5, Closing::TAP_RUIN_TOAST, 0.0f, false},
        {"first village", [](const State& s) { return s.villageRevived; }, Action::TALK, 6, Closing::GODDESS_GIFT, 3.0f, false},
        {"charging", [](const State& s) { return s.flag(6); }, Action::TALK, 7, Closing::HOLD_DESERT_TOAST, 0.0f, false},
        {"basic tutorial running", [](const State& s) { return !s.flag(kFlagBasicTutorial); }, Action::WAIT, 0, Closing::NONE, 0.0f, false},
        {"rank 9", [](const State& s) { return s.rank >= 9; }, Action::TALK, 11, Closing::NONE, 0.0f, false},
        {"first rank", [](const State& s) { return s.rank > 0; }, Action::TALK, 10, Closing::NONE, 0.0f, false},
        {"first order", [](const State& s) { return s.openOrder; }, Action::TALK, 29, Closing::NONE, 0.0f, false},
        {"first town", [](const State& s) { return s.townRevived; }, Action::TALK, 36, Closing::NONE, 0.0f, false},
        {"first shrine", [](const State& s) { return s.shrineEnabled; }, Action::TALK, 38, Closing::NONE, 0.0f, false},
        {"first ruin", [](const State& s) { return s.ruinEnabled; }, Action::TALK, 37, Closing::NONE, 0.0f, false},
        {"trial", [](const State& s) { return !s.missionUnlocked && s.rank > 0; }, Action::TALK, 35, Closing::NONE, 0.0f, false},
        {"after the temple's first talk", [](const State& s) { return s.flag(21); }, Action::TALK, 20, Closing::NONE, 0.0f, false},
        {"out of stamina", [](const State& s) { return s.stamina == 0; }, Action::TALK, 39, Closing::FEATHER_GIFT, 0.0f, false},
        {"after the feathers", [](const State& s) { return s.flag(39); }, Action::TALK, 40, Closing::NONE, 0.0f, false},
    };
    // clang-format on
    return rows;
}

unsigned CMapTutorial::getTalk(const Row& row, const CMapTutorialState& state)
{
    return row.talk == kMapIntroTalk && row.action == Action::TALK ? state.map + kMapIntroTalkBase : row.talk;
}

bool CMapTutorial::isOpen(const Row& row, const CMapTutorialState& state)
{
    if (!row.applies(state))
    {
        return false;
    }
    if (row.action != Action::TALK)
    {
        return true;
    }
    const unsigned talk = getTalk(row, state);
    return talk >= 1 && talk <= CSavedataUser::kTutorialFlagCount && !state.flag(talk);
}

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
