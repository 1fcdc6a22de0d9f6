#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Node.h"
#include "game/common/CTimer.h"
#include "game/common/TSingleton.h"
#include "game/data/CAchievementData.h"
#include "game/savedata/SavedataServices.h"
#include "game/ui/CLayoutLayer.h"

#include <deque>

class CAchievementNotificationManager;

namespace engine
{
class Label;
class Layer;
} // namespace engine

// The banner's layout ("CAchievementNotification"): the panel and the title's name and description.
class CAchievementNotificationNode : public CLayoutNode<CAchievementNotificationNode>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;

    engine::Layer* mpLayer = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpTextLabel = nullptr;
};

// One earned title's banner: slides in at the top of the screen (0.5 s), holds (1.5 s) and slides out
// (0.3 s), driven by its manager's frame updates.
class CAchievementNotification : public engine::Node
{
public:
    enum State
    {
        kStateNone = 0,
        kStateSlideIn = 1,
        kStateHold = 2,
        kStateSlideOut = 3,
    };
    static constexpr float kSlideInSeconds = 0.5f;
    static constexpr float kHoldSeconds = 1.5f;
    static constexpr float kSlideOutSeconds = 0.3f;

    static CAchievementNotification* create();
    bool init() override;

    virtual CAchievementNotificationManager* getManager() const { return mpManager; }
    virtual void setManager(CAchievementNotificationManager* manager) { mpManager = manager; }

    // Copies the record and shows its name and description.
    void setData(const CAchievementData& data);
    const CAchievementData& getData() const { return mData; }

    // Enters a state with its timer.
    void setState(State state, float seconds);
    State getState() const { return mState; }
    // Advances the timer and the slide; y is the banner's height on screen. True when the slide out ended.
    bool step(float dt, float y);

    // The panel's width (0 without a layout).
    float getBannerWidth() const;
    CAchievementNotificationNode* getLayout() const { return mpLayout; }

private:
    CAchievementNotificationManager* mpManager = nullptr;
    CAchievementData mData;
    CAchievementNotificationNode* mpLayout = nullptr;
    State mState = kStateNone;
    CTimer mTimer;
};

// Announces earned titles one at a time, across scene changes: each banner is put on the running scene
// above everything else, and the next waits until the previous has slid out.
class CAchievementNotificationManager : public engine::Ref, public TSingleton<CAchievementNotificationManager>
{
public:
    static constexpr int kBannerZOrder = 128;

    CAchievementNotificationManager() = default;
    ~CAchievementNotificationManager() override;

    void enqueue(const CAchievementData& data);
    // The per-frame step while a banner is up or titles wait.
    void update(float dt);

    const std::deque<CAchievementData>& getQueue() const { return mQueue; }
    CAchievementNotification* getCurrent() const { return mpCurrent; }
    bool isScheduled() const { return mScheduled; }
    // The banners' height, fixed at the first banner of the process.
    float getBannerY() const { return mBannerY; }

private:
    // Takes the banner off the screen and drops it.
    void letGo(CAchievementNotification* banner);

    std::deque<CAchievementData> mQueue;
    CAchievementNotification* mpCurrent = nullptr;
    bool mScheduled = false;
    bool mBannerYKnown = false;
    float mBannerY = 0.0f;
};

// --- Checking titles ---

// Whether the title's condition holds on the current save (kinds 1 to 20; any other kind never holds).
bool isAchievementConditionMet(const CAchievementData& title);
// Earns the title when its condition holds and it was not earned before: marked in the save, announced,
// reported to analytics.
void checkAchievement(const CAchievementData& title);
void checkAchievementsByKind(AchievementCondition condition);
void checkAllAchievements();

// The save data's way to ask for the titles of a kind; the scene base installs it.
class CAchievementChecker : public IAchievementChecker, public TSingleton<CAchievementChecker>
{
public:
    void checkAchievements(AchievementCondition condition) override;
};
