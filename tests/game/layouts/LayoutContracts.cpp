#include "LayoutContracts.h"

namespace layoutcontract
{

const std::vector<Contract>& contracts()
{
    using K = MemberKind;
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
    };
    return table;
}

} // namespace layoutcontract
