#pragma once

#include "engine/scene/Node.h"
#include "game/common/CTimer.h"
#include "game/data/CItemData.h"
#include "game/data/CVillageData.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/temple/CTempleScene.h"

#include <vector>

class CTempleVisitor;

// Decides on a timer when the next visitor comes, which village sends it and what it brings, following the
// guide's collection priority (0 anything, 1 to 5 one item category). A village whose own interval has run
// out is served first and brings its items in turn; otherwise a random village comes, half of the time
// favouring villages with items whose bonus is still to be had.
class CTempleVisitorSelector : public engine::Node
{
public:
    // A village and its gift; village id 0 when nothing was chosen.
    struct tVillageItemSet
    {
        tVillageItemSet() = default;
        tVillageItemSet(const CVillageData& v, const CItemData& i) : village(v), item(i) {}

        CVillageData village;
        CItemData item;
    };

    static constexpr unsigned kStartVillageId = 67;
    static constexpr unsigned kMaxRareLevel = 5;

    static CTempleVisitorSelector* create();

    CTempleScene* getScene() const override { return mpScene; }
    virtual void setScene(CTempleScene* scene) { mpScene = scene; }

    // The period of the current mode (0.4 s in a fever, else the shortest visitor interval); immediately
    // makes the first visitor due at the next update (outside a fever).
    void restart(bool immediately);
    void update(float dt) override;

    // A visitor set up for its village and gift; null when no village can send one.
    CTempleVisitor* createVisitor();
    // Changes the village save when it serves a ready village.
    tVillageItemSet selectVillageItem(const std::vector<CSavedataVillage::Unit>& units, unsigned priority);
    CVillageData findReadyVillage(const std::vector<CSavedataVillage::Unit>& units, unsigned priority) const;
    tVillageItemSet selectRandomVillageItem(const std::vector<CSavedataVillage::Unit>& units,
                                            unsigned priority) const;
    CItemData selectItem(const CVillageData& village) const;

    const CTimer& getTimer() const { return mTimer; }
    unsigned getRareLevel() const { return mRareLevel; }

private:
    CTempleScene* mpScene = nullptr;
    CTimer mTimer;
    unsigned mRareLevel = 0;
};
