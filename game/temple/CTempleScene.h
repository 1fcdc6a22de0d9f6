#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/common/CTimer.h"
#include "game/ui/CBaseScene.h"

#include <vector>

class CKizunaButton;
class CTempleBackground;
class CTempleItem;
class CTempleItemManager;
class CTempleLayer;
class CTemplePlayer;
class CTempleRummy;
class CTempleVisitor;
class CTempleVisitorManager;
class CTempleVisitorSelector;

// The home temple: villagers of the revived villages walk in and throw offerings onto the table, the player
// gathers them with touches, the guide's window sets what they bring and starts fevers, and the bond button
// offers a video for stamina. The scene paces the game clock while it is shown, lays out the offerings that
// arrived while the player was away, reports the population to the leaderboard and runs the temple's
// tutorial talks and its two one-time prompts. Every temple object reports to it.
class CTempleScene : public CBaseScene
{
public:
    static constexpr const char* kScreenName = "神殿画面";
    static constexpr float kClockStep = 1.0f;
    // The delay after the last catch before the achievement check.
    static constexpr float kCatchCheckDelay = 0.5f;
    static constexpr int kCatchCheckTag = 101;

    static CTempleScene* create();

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void update(float dt) override;
    bool init() override;
    void onAppDidEnterBackground() override;
    void onAppWillEnterForeground() override;
    void onCockpitMenuOpened() override;
    void onCockpitMenuClosed(unsigned kind) override;
    void onAdRemoved() override;
    void onUpgradeUnlocked(bool tableChanged) override;
    engine::Node* getCockpitParent() override;

    // Lays the stored offerings out again, with those that came while the player was away.
    void restoreItems();
    // Sorted by id, row by row on the table's grid.
    void layoutItems(std::vector<unsigned> ids);
    engine::Rect getTableRect() const;
    // Where collected offerings fly: the middle of the player's figure.
    engine::Vec2 getCatchPosition() const;

    void addVisitor(CTempleVisitor* visitor);
    void onVisitorThrowsItem(CTempleVisitor* visitor, const engine::Vec2& target);
    void removeVisitor(CTempleVisitor* visitor);
    void onItemCollected(CTempleItem* item);
    void onGetItem(CTempleItem* item, float angle);

    void startFever();
    // Pays the feathers for the missing charge and fills it; false (nothing paid) when they are short.
    bool chargeFever();
    void onPriorityChanged();
    void showSnapButton();
    void openUpgradeMenu();
    void openRummyWindow();
    void updateBackground();
    void updatePlayer();
    void updateKizunaButton();
    void grantKizunaRewards();
    void checkTutorial();

    CTempleLayer* getLayer() const { return mpLayer; }
    CTempleBackground* getBackground() const { return mpBackground; }
    CTempleVisitorManager* getVisitorManager() const { return mpVisitorManager; }
    CTempleVisitorSelector* getVisitorSelector() const { return mpVisitorSelector; }
    CTempleItemManager* getItemManager() const { return mpItemManager; }
    CTemplePlayer* getPlayer() const { return mpPlayer; }
    CTempleRummy* getRummy() const { return mpRummy; }
    CKizunaButton* getKizunaButton() const { return mpKizunaButton; }

private:
    void updateFever(float dt);
    void startFeverMode();
    void endFeverMode();
    void askNotification();
    void askReview();
    // The HUD's snapshot button goes while a menu or window is open on a short screen with ads.
    void hideSnapButtonForWindow();

    CTempleLayer* mpLayer = nullptr;
    CTempleBackground* mpBackground = nullptr;
    CTempleVisitorManager* mpVisitorManager = nullptr;
    CTempleVisitorSelector* mpVisitorSelector = nullptr;
    CTempleItemManager* mpItemManager = nullptr;
    CTemplePlayer* mpPlayer = nullptr;
    CTempleRummy* mpRummy = nullptr;
    CKizunaButton* mpKizunaButton = nullptr;
    CTimer mClockTimer;
};
