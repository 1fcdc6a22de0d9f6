#pragma once

#include "engine/core/Vector.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "game/common/CTimer.h"
#include "game/data/CItemData.h"

class CTempleScene;

namespace engine
{
class Sprite;
}

// One offering on screen: the item's picture, three times its size, centred on the node's origin.
class CTempleItem : public engine::Node
{
public:
    static CTempleItem* createWithID(unsigned itemId);
    bool initWithID(unsigned itemId);

    // The squash on landing.
    void bounce();
    // The rise after collection, then a slow bob until the flight replaces it.
    void floatUp();
    // Flies the item along a curve into the player (a one-shot schedule; dt is not used).
    void moveToPlayer(float dt);

    virtual CTempleScene* getTempleScene() const { return mpScene; }
    virtual void setScene(CTempleScene* scene) { mpScene = scene; }

    unsigned getItemId() const { return mItem.id; }
    const CItemData& getItem() const { return mItem; }
    engine::Sprite* getSprite() const { return mpSprite; }

private:
    CTempleScene* mpScene = nullptr;
    engine::Sprite* mpSprite = nullptr;
    CItemData mItem;
};

// The offerings lying on the table. A touch collects every one within reach: each leaves the save for the
// player's stock at once, floats up, and the send queue lets one per frame start its flight to the player
// half a second later.
class CTempleItemManager : public engine::Node
{
public:
    static constexpr float kSendPeriod = 0.01f;
    static constexpr float kFlightDelay = 0.5f;
    // What the banner took from the temple's height.
    static constexpr float kBannerShift = 100.0f;

    static CTempleItemManager* create();

    // Once each; lower offerings are drawn in front.
    void addItem(CTempleItem* item);
    // Collects every table offering within reach of a point in world coordinates.
    void collectItemsAt(const engine::Vec2& point);
    // Forgets the table's offerings and the ones waiting to fly (the scene empties the item layer with it,
    // so nothing may be sent from a detached node afterwards), and stops the sending.
    void clear();
    // Every table offering up by the banner's height.
    void shiftItems();
    void update(float dt) override;

    virtual CTempleScene* getTempleScene() const { return mpScene; }
    virtual void setScene(CTempleScene* scene) { mpScene = scene; }

    const engine::Vector<CTempleItem*>& getTableItems() const { return mTableItems; }
    const engine::Vector<CTempleItem*>& getSendQueue() const { return mSendQueue; }
    const CTimer& getSendTimer() const { return mSendTimer; }

private:
    CTempleScene* mpScene = nullptr;
    engine::Vector<CTempleItem*> mTableItems;
    engine::Vector<CTempleItem*> mSendQueue;
    engine::Vector<CTempleItem*> mCollectedNow;
    CTimer mSendTimer;
};
