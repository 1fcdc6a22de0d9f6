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
        {"CRummyWindow",
         RootKind::LAYER,
         {{"mpWindowLayer", K::LAYER},
          {"mpCharacterNode", K::NODE},
          {"mpMessageLabel", K::LABEL},
          {"mpButtonNode", K::NODE},
          {"mpCostNode", K::NODE},
          {"mpFeverGaugeNode", K::NODE},
          {"mpFeverChargeLabel", K::LABEL},
          {"mpSelectedNode", K::NODE},
          {"mpChargeButtonNode", K::NODE},
          {"mpFeverButton", K::CONTROL_BUTTON},
          {"mpCloseButton", K::CONTROL_BUTTON}},
         {"onPriorityButtonPushed", "onChargeButtonPushed", "onFeverButtonPushed", "onCloseButtonPushed"}},
    };
    return table;
}

} // namespace layoutcontract
