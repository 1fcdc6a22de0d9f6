/*
 * Turns a watched video into stamina. After setup registers this object as the plug-in's listener,
 * availability callbacks fill or empty the zone name, and canShow weighs that name against the
 * saved reward count and time stamp. The show call only starts playback; stamina, stamp and count
 * change later, in the reward callback, which saves them and then announces the amount.
 */
#include "game/services/CVideoAdManager.h"

#include "engine/core/Log.h"
#include "game/common/SoundEffect.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"

#include <vector>

namespace
{

// Built at its first use, so a presenter can be installed whatever order the source files' statics
// are initialised in. It stays empty until one is set.
CVideoAdManager::RewardPresenter& presenter()
{
    static CVideoAdManager::RewardPresenter value;
    return value;
}

} // namespace

void CVideoAdManager::setRewardPresenter(RewardPresenter value)
{
    presenter() = std::move(value);
}

std::string CVideoAdManager::getRewardMessage(int amount)
{
    return "体力回复了 " + std::to_string(amount) + " ！";
}

void CVideoAdManager::setup()
{
    AdColonyAdsManager* ads = AdColonyAdsManager::getInstance();
    // Without the plug-in nothing is configured and this object is not registered with it as a
    // listener.
    if (!ads)
    {
        return;
    }
    ads->setDebugMode(false);
    const std::string options = "version:" + getAppVersion();
    const std::string appId = AdColonyAdsManager::getApplicationIdSetting();
    const std::vector<std::string> zones{AdColonyAdsManager::getZoneIdSetting()};
    ads->configure(options.c_str(), appId.c_str(), zones, this);
}

void CVideoAdManager::onAvailabilityChange(bool available, const char* zone, const char* /*message*/)
{
    // A null zone counts as unavailable. The empty name is what makes canShow refuse.
    mZoneName = available && zone ? zone : "";
}

bool CVideoAdManager::canShow() const
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    if (!save->isBasicTutorialDone())
    {
        return false;
    }
    if (CSavedataUtility::sharedSavedataLog()->getVideo() >= kRewardsPerDay)
    {
        return false;
    }
    // Unsigned on purpose: a clock set back before the stamp gives a large difference, and a video.
    const uint32_t since =
        CSavedataUtility::getCurrentTime() - CSavedataUtility::sharedSavedataTime()->getVideo();
    // Exactly 600 seconds is still refused and 601 passes. With a stamp of 1000 and a clock at
    // 990, the difference wraps to 4294967286, which passes too.
    if (since <= kRewardInterval)
    {
        return false;
    }
    return !mZoneName.empty();
}

void CVideoAdManager::show()
{
    if (!canShow())
    {
        return;
    }
    if (AdColonyAdsManager* ads = AdColonyAdsManager::getInstance())
    {
        ads->showVideoAd(mZoneName.c_str(), false, false);
    }
}

void CVideoAdManager::onAdStarted()
{
    TSingleton<CQuoraxSound>::getInstance()->pauseBGM();
}

void CVideoAdManager::onAdFinished(bool /*shown*/)
{
    TSingleton<CQuoraxSound>::getInstance()->resumeBGM();
}

void CVideoAdManager::onAdColonyV4VCReward(bool success, const char* /*currencyName*/, int amount)
{
    if (!success)
    {
        return;
    }
    // The network's number is outside input: a whole number in 0..9999 before it meets the stamina.
    const unsigned stamina = CSavedataUtility::clampOutsideAmount(static_cast<double>(amount));
    CSavedataUtility::sharedSavedataUser()->addStamina(stamina);
    // The stamp and the count move only here, so a video that ends without a successful reward
    // uses up neither the interval nor the day's allowance. All three changes come before the
    // single save.
    CSavedataUtility::sharedSavedataTime()->setVideo(CSavedataUtility::getCurrentTime());
    CSavedataUtility::sharedSavedataLog()->addVideo(1);
    CSavedataUtility::sharedInstance()->save(false);
    if (presenter())
    {
        // The presenter gets the clamped amount, so the text shows what was passed to the stamina
        // and not the network's raw number.
        presenter()(static_cast<int>(stamina));
    }
    else
    {
        playSE(SoundEffect::kUpgrade);
    }
}
