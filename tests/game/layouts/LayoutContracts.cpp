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
        {"CTitleLayer",
         RootKind::LAYER,
         {{"mpStartButton", K::NODE}, {"mpRestartButton", K::NODE}},
         {"onStartButtonPushed", "onRestartButtonPushed", "onSecretButtonPushed"}},
        {"CCongratsLayer",
         RootKind::LAYER,
         {{"mpCharacterNode", K::NODE}},
         {"onNextButtonPushed", "onReviewButtonPushed", "onShareButtonPushed"}},
        {"CReplayLayer", RootKind::LAYER, {{"mpCharacterNode", K::NODE}}, {"onNextButtonPushed"}},
    };
    return table;
}

} // namespace layoutcontract
