// The map scene's reviving: a village brought back by a second tap, for its stamina, with its toast.

#include "MapSceneFixture.h"

#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataVillage.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

TEST_F(MapSceneTest, ASecondTapOnARevivableVillageRevivesItWithItsToast)
{
    const CMapData village = aRevivableVillage();
    ASSERT_NE(village.id, 0u);
    makeReachable(village);
    ASSERT_TRUE(save()->canRecoverObject(village));
    enter();
    const CVillageData record = CDatabase::sharedDatabaseVillage()->getData(unsigned(village.objectId));
    const unsigned exp = user()->getExp();
    tapCell(village);
    EXPECT_FALSE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(village.objectId)));
    tapCell(village);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(village.objectId)));
    // A level-up refills stamina: the experience tells the cost.
    EXPECT_EQ(user()->getExp(), exp + 3 * record.cost);
    EXPECT_TRUE(toastShown("再生" + record.name + "！")) << "再生" + record.name + "！";
    // The selection was cleared: the next tap starts over.
    EXPECT_EQ(scene->getLastSelectedData().id, 0u);
}

} // namespace
