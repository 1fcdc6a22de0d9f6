/*
 * Spawns visitors on a timer: when the period is full, update has createVisitor pick a village and
 * gift from the save, then hands the visitor to the scene. Serving a ready village writes its next
 * item index and a new waiting time back to the save, while the random choice only reads. The
 * period and the rare level are taken from the save in restart, so a change to either takes effect
 * at the next restart.
 */
#include "game/temple/CTempleVisitorSelector.h"

#include "game/common/CreateUtility.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/temple/CTempleVisitor.h"
#include "game/temple/TempleGeometry.h"

#include <algorithm>

namespace
{

// An index past the end of the village's list looks up item id 0 instead of reading outside it.
CItemData itemOfVillage(const CVillageData& village, unsigned index)
{
    const unsigned id = index < village.items.size() ? village.items[index] : 0;
    return CDatabase::sharedDatabaseItem()->getData(id);
}

CItemData firstItemRow()
{
    return CDatabase::sharedDatabaseItem()->getDataAt(0);
}

} // namespace

CTempleVisitorSelector* CTempleVisitorSelector::create()
{
    return createAutoreleased<CTempleVisitorSelector>();
}

void CTempleVisitorSelector::restart(bool immediately)
{
    mTimer = CTimer();
    if (CSavedataUtility::sharedSavedataTemple()->isFeverTime())
    {
        mTimer.setDuration(temple::kFeverVisitorPeriod);
    }
    else
    {
        mTimer.setDuration(CSavedataUtility::sharedInstance()->getVisitorIntervalRange().first);
        if (immediately)
        {
            // Advancing by the whole duration fills the timer, so the next update finds it due.
            mTimer.update(mTimer.getDuration());
        }
    }
    mRareLevel = std::min(CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kRareVisitors),
                          kMaxRareLevel);
}

void CTempleVisitorSelector::update(float dt)
{
    mTimer.update(dt);
    // The first test avoids dividing by zero; with a duration of 0 no visitor comes.
    if (mTimer.getDuration() > 0.0f && mTimer.getElapsed() / mTimer.getDuration() >= 1.0f)
    {
        // Time beyond the period is dropped, so one long frame brings one visitor: a dt of 1.0
        // with a period of 0.4 does not make two. The timer restarts even if no village can send
        // one, and the next try waits a full period.
        mTimer.setElapsed(0.0f);
        CTempleVisitor* visitor = createVisitor();
        if (visitor != nullptr && mpScene != nullptr)
        {
            mpScene->addVisitor(visitor);
        }
    }
}

CTempleVisitor* CTempleVisitorSelector::createVisitor()
{
    const std::vector<CSavedataVillage::Unit> units =
        CSavedataUtility::sharedSavedataVillage()->getRevivedUnits();
    const unsigned priority = CSavedataUtility::sharedSavedataTemple()->getPriority();
    const tVillageItemSet set = selectVillageItem(units, priority);
    if (set.village.id == 0)
    {
        return nullptr;
    }
    CTempleVisitor* visitor = CTempleVisitor::createWithID(set.village.getRandomResidentId());
    if (visitor != nullptr)
    {
        visitor->setup(set.village, set.item);
    }
    return visitor;
}

CTempleVisitorSelector::tVillageItemSet
CTempleVisitorSelector::selectVillageItem(const std::vector<CSavedataVillage::Unit>& units, unsigned priority)
{
    const CVillageData village = findReadyVillage(units, priority);
    if (village.id == 0)
    {
        return selectRandomVillageItem(units, priority);
    }
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    const unsigned count = save->getVillageItemCount(village.id);
    if (count == 0)
    {
        return tVillageItemSet(village, firstItemRow());
    }
    CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();
    const unsigned k = villages->getItem(village.id);
    // The saved index can equal count after the last item, and then wraps here. With 3 items the
    // visits bring 0, 1, 2, then the saved 3 becomes 0 again and 1 is stored.
    const unsigned index = k < count ? k : 0;
    const CItemData item = itemOfVillage(village, index);
    villages->setItem(village.id, index + 1);
    // A waiting time other than 0 makes findReadyVillage pass over this village, so others get
    // their turn.
    villages->setItemTime(village.id, village.interval);
    return tVillageItemSet(village, item);
}

// Searches from the back, so among several ready villages the last in the list wins. With no match
// it returns a default record, whose id 0 sends the caller to the random choice.
CVillageData CTempleVisitorSelector::findReadyVillage(const std::vector<CSavedataVillage::Unit>& units,
                                                      unsigned priority) const
{
    for (auto it = units.rbegin(); it != units.rend(); ++it)
    {
        if (it->id == kStartVillageId || it->itemtime != 0)
        {
            continue;
        }
        const CVillageData village = CDatabase::sharedDatabaseVillage()->getData(it->id);
        if (priority == 0 || village.category == priority)
        {
            return village;
        }
    }
    return CVillageData();
}

CTempleVisitorSelector::tVillageItemSet
CTempleVisitorSelector::selectRandomVillageItem(const std::vector<CSavedataVillage::Unit>& units,
                                                unsigned priority) const
{
    // Drawn once before the loop, so the preference holds for the whole selection or not at all.
    const float r = getRandomFloat();
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
    std::vector<CVillageData> candidates;
    std::vector<CVillageData> preferred;
    for (const CSavedataVillage::Unit& unit : units)
    {
        const CVillageData village = CDatabase::sharedDatabaseVillage()->getData(unit.id);
        if (unit.id == kStartVillageId || (priority != 0 && village.category != priority))
        {
            continue;
        }
        candidates.push_back(village);
        if (r < 0.5f)
        {
            // The smaller of the two counts keeps the index below inside the village's item list.
            const unsigned count = std::min<unsigned>(save->getVillageItemCount(village.id),
                                                      static_cast<unsigned>(village.items.size()));
            for (unsigned i = 0; i < count; ++i)
            {
                if (!items->isBonus(village.items[i]))
                {
                    // Added once per matching item, which weights the draw: a village with three
                    // such items beside one with a single item is chosen three times out of four.
                    preferred.push_back(village);
                }
            }
        }
    }
    // With no preferred entry the draw falls back to the candidates, where each listed unit has
    // one entry.
    const std::vector<CVillageData>& pool = !preferred.empty() ? preferred : candidates;
    // Must come before the draw, as size() - 1 on an empty pool would wrap to a huge unsigned
    // number.
    if (pool.empty())
    {
        return tVillageItemSet();
    }
    const CVillageData& chosen = pool[getRandomInt(0, static_cast<unsigned>(pool.size()) - 1)];
    return tVillageItemSet(chosen, selectItem(chosen));
}

// Picks by chance and rare level, and leaves the saved turn of the ready villages untouched.
CItemData CTempleVisitorSelector::selectItem(const CVillageData& village) const
{
    const unsigned count = CSavedataUtility::sharedInstance()->getVillageItemCount(village.id);
    if (count == 0)
    {
        return firstItemRow();
    }
    return itemOfVillage(village, temple::selectItemIndex(mRareLevel, count, getRandomFloat()));
}
