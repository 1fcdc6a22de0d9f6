/*
 * Builds the table of layout contracts once and hands out a read-only view of it. Each row ties a
 * layout name to its root kind, the members it binds and the handlers its buttons name. The names
 * are plain strings, so the compiler does not check them against the classes; a renamed member or
 * handler has to be changed here by hand.
 */
#include "LayoutContracts.h"

namespace layoutcontract
{

// The table is a function-local static, built on the first call and shared by later ones, so it is
// ready even when called during another file's static initialisation.
const std::vector<Contract>& contracts()
{
    using K = MemberKind;
    // Rows are filled by position: layout, root, members, selectors. A layout without handlers
    // still writes its empty list, as CAchievementNotification does with {}.
    static const std::vector<Contract> table = {
        {"CMessageWindow",
         RootKind::LAYER,
         {{"mpWindowLayer", K::LAYER},
          {"mpTextLabel", K::LABEL},
          {"mpButtonNode", K::NODE},
          {"mpCancelButton", K::CONTROL_BUTTON},
          {"mpAddedButton", K::CONTROL_BUTTON},
          {"mpArrow", K::SPRITE}},
         {"onCancelButtonPushed", "onAddedButtonPushed"}},
        // Shared game UI (game/ui)
        {"CLevelUpWindow",
         RootKind::LAYER,
         {{"mpWindowLayer", K::LAYER},
          {"mpBackground", K::SCALE9_SPRITE},
          {"mpLevelUpLabel", K::LABEL},
          {"mpTitleLabel", K::LABEL},
          {"mpCMLabel", K::LABEL},
          {"mpGpNode", K::NODE},
          {"mpAdNode", K::NODE},
          {"mpCloseButton", K::CONTROL_BUTTON}},
         {"onCloseButtonPushed"}},
        {"CAchievementNotification",
         RootKind::NODE,
         {{"mpLayer", K::LAYER}, {"mpNameLabel", K::LABEL}, {"mpTextLabel", K::LABEL}},
         {}},
        // HUD and talk window (game/hud, game/talk)
        {"CCockpitLayer",
         RootKind::LAYER,
         {{"mpTopNode", K::NODE},
          {"mpPopulationBarNode", K::NODE},
          {"mpBottomButtonNode", K::NODE},
          {"mpBottomBarNode", K::NODE},
          {"mpGoddessNode", K::NODE},
          {"mpWindowNode", K::NODE},
          {"mpSnapNode", K::NODE},
          {"mpRummyNode", K::NODE},
          {"mpLeftButton", K::CONTROL_BUTTON},
          {"mpRightButton", K::CONTROL_BUTTON},
          {"mpPopulationLabel", K::LABEL},
          {"mpLevelLabel", K::LABEL},
          {"mpStaminaLabel", K::LABEL},
          {"mpStaminaMaxLabel", K::LABEL},
          {"mpTimeLabel", K::LABEL},
          {"mpExpNode", K::NODE},
          {"mpWingNode", K::NODE},
          {"mpNewNode", K::NODE},
          {"mpRummyMissionNewNode", K::NODE}},
         {"onLeftButtonPushed", "onRightButtonPushed", "onSnapButtonPushed", "onRummyButtonPushed"}},
        {"CTalkWindow",
         RootKind::LAYER,
         {{"mpWindowLayer", K::LAYER},
          {"mpFadeLayer", K::LAYER},
          {"mpTextLabel", K::LABEL},
          {"mpNameLabel", K::LABEL},
          {"mpNextButton", K::CONTROL_BUTTON},
          {"mpCharacterNode", K::NODE},
          {"mpArrow", K::SPRITE},
          {"mpSelectionLayer", K::LAYER},
          {"mpSelectionLabel", K::LABEL},
          {"mpSelectionButton", K::CONTROL_BUTTON},
          {"mpSelectionArrow", K::SPRITE}},
         {"onNextButtonPushed", "onSelectionButtonPushed"}},
    };
    // The reference stays valid until the statics are destroyed at exit, so callers can keep
    // pointers into the rows.
    return table;
}

} // namespace layoutcontract
