#pragma once

#include "engine/core/Vector.h"
#include "engine/math/Vec2.h"
#include "game/character/CMovableCharacter.h"
#include "game/data/CItemData.h"
#include "game/data/CVillageData.h"
#include "game/temple/CTempleScene.h"

// A resident visiting the temple with one offering: it comes down one of the four lanes from above the
// window to the far edge of the offering table, walks along it to its column, throws (when the table has a
// free slot), hops and walks back out through the top of the window. After enterTemple the visit runs to its
// end by itself, each step started when the last one's walk or actions end.
class CTempleVisitor : public CMovableCharacter
{
public:
    static CTempleVisitor* createWithID(unsigned characterId);

    // At the entry point of a random lane, 20 points above the window, with the records of its home and gift.
    void setup(const CVillageData& village, const CItemData& item);

    void enterTemple();
    void moveToThrowPosition();
    void throwItem();
    void moveToExitPosition();
    void exitTemple();

    // The owner, also before the visitor joins the scene graph.
    CTempleScene* getScene() const override { return mpScene; }
    virtual void setScene(CTempleScene* scene) { mpScene = scene; }

    const CVillageData& getVillage() const { return mVillage; }
    const CItemData& getItem() const { return mItem; }
    unsigned getItemId() const { return mItem.id; }
    const engine::Vec2& getThrowTarget() const { return mThrowTarget; }

private:
    CTempleScene* mpScene = nullptr;
    CVillageData mVillage;
    CItemData mItem;
    engine::Vec2 mThrowTarget;
};

// The visitors now in the temple; every frame it draws the lower ones in front.
class CTempleVisitorManager : public engine::Node
{
public:
    static CTempleVisitorManager* create();

    // Once each; a visitor already held is not added again.
    void addVisitor(CTempleVisitor* visitor);
    void removeVisitor(CTempleVisitor* visitor);
    void update(float dt) override;

    const engine::Vector<CTempleVisitor*>& getVisitors() const { return mVisitors; }

private:
    engine::Vector<CTempleVisitor*> mVisitors;
};
