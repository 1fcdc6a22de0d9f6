#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Scene.h"
#include "game/ui/CBaseLayer.h"

#include <functional>
#include <vector>

class CCockpit;
class ISceneHud;

namespace engine
{
class Sprite;
}

// The base of every scene of the game. It gives each scene the same entry (the HUD when the scene has one,
// the strip under the banner ad, the game-clock step, the save point), the one way the game changes scenes
// (a colour fade, refused until the scene has finished entering), the level-up and rank-up celebrations, the
// ad hooks, and the empty hooks the application delegate, the HUD and the shop call on the running scene.
//
// Subclasses call CBaseScene::init first and set their flags there (setHasCockpit, setUpdatesTimeOnEnter,
// setShowsAdBanner).
class CBaseScene : public engine::Scene
{
public:
    CBaseScene();
    ~CBaseScene() override;

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;

    virtual void pauseScene();
    virtual void resumeScene();
    // The application delegate's life-cycle notices.
    virtual void onAppDidEnterBackground() {}
    virtual void onAppWillEnterForeground() {}
    // The HUD's notices: a bottom button was handled (1 main menu, 2 map, 3 temple, 4 world map, 5 close
    // menu), a menu opened, a menu of that kind closed.
    virtual void onCockpitButtonPushed(unsigned /*kind*/) {}
    virtual void onCockpitMenuOpened() {}
    virtual void onCockpitMenuClosed(unsigned /*kind*/) {}
    // The level-up effect, then the level-up window; `done` runs when the player closes the window.
    virtual void onLevelUpped(std::function<void()> done);
    // The rank-up effect and jingle, then the story scene of that rank (the ending from rank 10).
    virtual void onRankUpped(unsigned rank);
    // Called by the HUD's snapshot button before the screen is captured.
    virtual void onSnapshot() {}
    // The shop switched the ads off: the banner strip goes.
    virtual void onAdRemoved();
    // An upgrade was unlocked from this scene's HUD: what it changed on screen (the table when tableChanged,
    // else the player) is laid out again. By default nothing: the scene applies it when next built.
    virtual void onUpgradeUnlocked(bool /*tableChanged*/) {}
    // Where onEnter adds the HUD; null means the scene itself.
    virtual engine::Node* getCockpitParent() { return nullptr; }

    void setHasCockpit(bool hasCockpit) { mHasCockpit = hasCockpit; }
    void setUpdatesTimeOnEnter(bool updatesTime) { mUpdatesTimeOnEnter = updatesTime; }
    // Kept only while the config's ad switch is on, at entry too: onEnter drops it once the ads are off.
    void setShowsAdBanner(bool showsAdBanner);
    bool hasCockpit() const { return mHasCockpit; }
    bool updatesTimeOnEnter() const { return mUpdatesTimeOnEnter; }
    bool showsAdBanner() const { return mShowsAdBanner; }
    // Whether a scene change would be carried out now.
    bool isTransitionAllowed() const { return mTransitionAllowed; }
    bool isCelebrationBusy() const { return mCelebrationBusy; }

    // Makes the HUD now, as onEnter does once when there is none yet.
    void prepareCockpit();
    // The HUD, null until onEnter made it (and in scenes without one).
    CCockpit* getCockpit() const;
    ISceneHud* getSceneHud() const { return mpCockpit; }
    // The HUD as a node (what effects and windows are added to), null when there is none.
    engine::Node* getCockpitNode() const;
    // Where windows go: the HUD's window node when there is a HUD, else the scene.
    engine::Node* getWindowParent();
    engine::Sprite* getBannerBackground() const { return mpBannerBackground; }

    // A black fade of 0.2 s to the next scene.
    void changeScene(engine::Scene* next);
    // A fade through `color` over `seconds`; ignored while the scene is entering or leaving.
    void replaceScene(engine::Scene* next, const engine::Color3B& color, float seconds);

    void showBannerIfEnabled();
    void showIconAdIfTallScreen();
    void hideIconAd();
    // Counts temple entries and shows the interstitial each popfreq-th one (with every switch on).
    void showInterstitialIfDue();

    // The scene the rank-up celebration leads to: the story of that rank, the ending from rank 10.
    static engine::Scene* nextSceneAfterRankUp(unsigned rank);

    // The running scene when it is a game scene, else null.
    static CBaseScene* getRunningScene();
    // Where windows and toasts opened "on the running scene" go: its HUD when it has one, else the running
    // scene itself (null without one).
    static engine::Node* getRunningHudOrScene();
    // Adds the node (when there is one) there and returns it.
    template <class T> static T* addToRunningHudOrScene(T* node)
    {
        engine::Node* parent = getRunningHudOrScene();
        if (node != nullptr && parent != nullptr)
        {
            parent->addChild(node);
        }
        return node;
    }

private:
    // Runs the celebration queued behind the one that just ended.
    void runNextLevelUp();

    bool mHasCockpit = false;
    bool mUpdatesTimeOnEnter = false;
    bool mShowsAdBanner = false;
    bool mTransitionAllowed = false;
    bool mCelebrationBusy = false;
    bool mRankingUp = false;
    ISceneHud* mpCockpit = nullptr;
    engine::Sprite* mpBannerBackground = nullptr;
    // Level-ups reported during a celebration, each with its completion, run one after another.
    std::vector<std::function<void()>> mPendingLevelUps;
};

// The small layer every game scene carries; it answers its scene without walking the tree.
class CKeyLayer : public CBaseLayer
{
public:
    static CKeyLayer* create();
    bool init() override;

    CBaseScene* getScene() const override { return mpScene; }
    virtual void setScene(CBaseScene* scene) { mpScene = scene; }

private:
    CBaseScene* mpScene = nullptr;
};
