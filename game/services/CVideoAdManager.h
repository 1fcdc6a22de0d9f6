#pragma once

#include "engine/plugin/AdColonyAdsManager.h"
#include "game/common/TSingleton.h"

#include <functional>
#include <string>

// Rewarded videos: configures the video-ad plug-in at launch, follows the network's zone availability,
// decides whether a video may be offered, starts it, and grants the reward (stamina). Main thread.
class CVideoAdManager : public TSingleton<CVideoAdManager>, public AdColonyAdsListener
{
public:
    // Seconds after a reward before the next video is offered (more than this many must have passed).
    static constexpr uint32_t kRewardInterval = 600;
    static constexpr uint32_t kRewardsPerDay = 10;

    // Tells the player about a reward (the scene base installs the toast); without one, the reward
    // sound alone is played.
    using RewardPresenter = std::function<void(int amount)>;

    CVideoAdManager() = default;
    ~CVideoAdManager() override = default;

    void setup();
    bool canShow() const;
    void show();

    void onAvailabilityChange(bool available, const char* zone, const char* message) override;
    void onAdColonyV4VCReward(bool success, const char* currencyName, int amount) override;
    void onAdStarted() override;
    void onAdFinished(bool shown) override;

    const std::string& getZoneName() const { return mZoneName; }
    static void setRewardPresenter(RewardPresenter presenter);
    // The toast's text for a reward: "体力回复了 30 ！".
    static std::string getRewardMessage(int amount);

private:
    std::string mZoneName;
};

// The bond-reward service: its interface is used by the temple and the tutorial, and every operation does
// nothing in this game.
class CKizunaManager : public TSingleton<CKizunaManager>
{
public:
    enum RewardKind
    {
        kRewardWing = 0,
        kRewardStaminaMax = 1,
        kRewardGp = 2,
        kRewardGoddess = 3,
    };

    void setup() {}
    void refresh() {}
    void onEnterBackground() {}
    void clearRewards() {}
    unsigned getRewardCount(RewardKind /*kind*/) const { return 0; }
    void showNotice() {}
    // Whether a notice waits to be read (never, here).
    bool hasNewNotice() const { return false; }
    void setRewardCallback(std::function<void()> /*callback*/) {}
    void setStateCallback(std::function<void()> /*callback*/) {}
};
