#include "game/map/CShareBonusPop.h"

#include "game/common/Utility.h"
#include "game/field/IMapSceneCallbacks.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/ui/CBaseScene.h"

namespace
{
// The body hangs this far under the top of the screen (and under the banner ad when ads are on).
constexpr float kTopMargin = 80.0f;
} // namespace

void CShareBonusNode::onTapped()
{
    if (getPop() != nullptr)
    {
        getPop()->onPushed();
    }
}

bool CShareBonusPop::init()
{
    if (!CMapPop::init())
    {
        return false;
    }
    mpBody->setPosition(0.0f,
                        getWindowHeight() - kTopMargin - CSavedataUtility::sharedInstance()->getAdBannerHeight());
    return true;
}

void CShareBonusPop::show()
{
    popIn(0.4f);
}

void CShareBonusPop::hide()
{
    mpBody->setVisible(false);
}

void CShareBonusPop::onPushed()
{
    hide();
    CSavedataUtility::sharedSavedataTime()->setTwitterInvisible(kHiddenSeconds);
    // The map scene is a game scene: its HUD takes the snapshot and opens the share sheet.
    auto* scene = dynamic_cast<CBaseScene*>(mpMapScene);
    if (scene != nullptr && scene->getCockpit() != nullptr)
    {
        scene->getCockpit()->onSnapButtonPushed();
    }
}
