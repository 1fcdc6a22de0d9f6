// The access point's greening rules: which cell may green, which gimmick or object may recover, the
// green that spreads across the borders of neighbouring maps, and what a newly opened map unlocks.
//
// Sections (each marked below as "// --- name ---"): across map borders, greening and reachability.

#include "game/savedata/CSavedataUtility.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataUtilityShared.h"
#include "game/savedata/TutorialTalks.h"

using savedatautility::parameters;

namespace
{

// Every map of the game is this size; the border rules rely on it.
constexpr int kMapWidth = 40;
// Multiplied by the width this gives 1200 cells, the exact list length worldSizedMap asks for.
constexpr int kMapHeight = 30;

// The world's maps form a grid of three columns.
constexpr unsigned kWorldColumns = 3;

// The map data of a map of the world's size, or null: the border rules hold between such maps only.
const CDatabaseMap* worldSizedMap(unsigned mapNo)
{
    const CDatabaseMap* data = CDatabase::sharedDatabaseMap(mapNo);
    // The list length is tested as well as the size because cellAt indexes without a bounds check.
    // With 1200 cells the last index, 39 + 29 * 40 = 1199, still fits.
    const bool sized = data && static_cast<int>(data->mMapSize.width) == kMapWidth &&
                       static_cast<int>(data->mMapSize.height) == kMapHeight &&
                       data->mMapDataList.size() == static_cast<size_t>(kMapWidth * kMapHeight);
    return sized ? data : nullptr;
}

// The cell at a grid point of a map of the world's size: the cells are listed row by row.
const CMapData& cellAt(const CDatabaseMap& data, int x, int y)
{
    // Point (3, 2) is entry 3 + 2 * 40 = 83. The caller must pass a map accepted by worldSizedMap,
    // x from 0 to 39 and y from 0 to 29.
    return data.mMapDataList[static_cast<size_t>(x + y * kMapWidth)];
}

// Whole grid point of a cell.
int cellX(const CMapData& cell)
{
    return static_cast<int>(cell.gridPoint.x);
}

int cellY(const CMapData& cell)
{
    return static_cast<int>(cell.gridPoint.y);
}

// Calls visit for the cell and its four orthogonal neighbours inside the map (the neighbourhood of
// radius 2) until it returns true; true when one did.
template <class Visit> bool anyAround(const CDatabaseMap& data, const CMapData& cell, const Visit& visit)
{
    const int x = cellX(cell);
    const int y = cellY(cell);
    const int points[5][2] = {{x, y}, {x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
    for (const auto& p : points)
    {
        // The lookup goes through findMapData instead of cellAt, so a point off the edge, such as
        // x - 1 at x = 0, yields null and is skipped, and the map need not be of the world's size.
        const CMapData* near = data.findMapData(p[0], p[1]);
        if (near && visit(*near))
        {
            return true;
        }
    }
    return false;
}

} // namespace

// --- across map borders ---

void CSavedataUtility::greenAcrossBorders(unsigned mapNo, int x, int y, GreenedCells& greened)
{
    if (!worldSizedMap(mapNo))
    {
        return;
    }
    // An inner cell has no border neighbours and the loop does nothing, an edge cell has at most
    // one, and a corner cell at most two. The green goes a single step: the cells greened here do
    // not pass it on within this call.
    const BorderCells touching = getBorderNeighbours(mapNo, x, y, CDatabase::getMapCount());
    for (unsigned i = 0; i < touching.count; ++i)
    {
        const BorderCell& other = touching.cells[i];
        CSavedataMap* save = getSavedataMap(other.mapNo);
        const CDatabaseMap* data = worldSizedMap(other.mapNo);
        if (!save || !data)
        {
            continue;
        }
        const CMapData& cell = cellAt(*data, other.x, other.y);
        // The unit is a local copy, so the change counts once setUnit has stored it. Units with id
        // 0, cells that are not land and cells already green are left alone, which makes repeated
        // calls harmless and keeps unchanged cells out of the list.
        CSavedataMap::Unit unit = save->getUnit(cell.id);
        if (unit.id != 0 && cell.isLand && !unit.green)
        {
            unit.green = true;
            save->setUnit(unit);
            greened.cells[greened.count++] = other;
        }
    }
}

// Greens a cell of the played map, then its counterparts across the borders, and returns the cells
// that changed: none on refusal, otherwise up to three for a corner cell. The foothold rule is not
// tested here; canGreen answers that.
CSavedataUtility::GreenedCells CSavedataUtility::greenCell(const CMapData& cell, unsigned stamina)
{
    GreenedCells greened;
    const unsigned mapNo = getPlayedMapNo();
    CSavedataMap* save = getSavedataMap(mapNo);
    if (!save)
    {
        return greened;
    }
    CSavedataMap::Unit unit = save->getUnit(cell.id);
    // The order of the tests matters: stamina is spent last, so a cell without a unit or already
    // green costs nothing. A stamina of 0 makes the greening free.
    if (unit.id == 0 || unit.green || (stamina > 0 && !spendStamina(stamina)))
    {
        return greened;
    }
    unit.green = true;
    save->setUnit(unit);
    greened.cells[greened.count++] = {mapNo, cellX(cell), cellY(cell)};
    greenAcrossBorders(mapNo, cellX(cell), cellY(cell), greened);
    return greened;
}

// Brings the saved maps in line with the border rule by passing on the green of every green cell.
// A cell greened in a map with a higher number is itself visited later in the same pass.
void CSavedataUtility::spreadGreenAcrossMapBorders()
{
    const unsigned mapCount = CDatabase::getMapCount();
    GreenedCells greened;
    for (unsigned m = 1; m <= mapCount; ++m)
    {
        const CSavedataMap* save = getSavedataMap(m);
        const CDatabaseMap* data = worldSizedMap(m);
        if (!save || !data)
        {
            continue;
        }
        for (int x = 0; x < kMapWidth; ++x)
        {
            for (int y = 0; y < kMapHeight; ++y)
            {
                if (save->getUnit(cellAt(*data, x, y).id).green)
                {
                    // The list is reused and its content is not needed here; without this reset
                    // the entries would pile up over all the cells visited.
                    greened.count = 0;
                    greenAcrossBorders(m, x, y, greened);
                }
            }
        }
    }
}

// --- greening and reachability ---

CSavedataUtility::BorderCells CSavedataUtility::getBorderNeighbours(unsigned mapNo, int x, int y,
                                                                    unsigned mapCount)
{
    BorderCells touching;
    if (mapNo == 0 || mapNo > mapCount)
    {
        return touching;
    }
    // Appends without a bounds check; the edge tests below add at most two entries.
    const auto add = [&](unsigned to, int toX, int toY) {
        touching.cells[touching.count++] = {to, toX, toY};
    };
    // Map numbers start at 1 and run along the rows of the grid, so maps 1, 4 and 7 are in column
    // 0 and maps 3, 6 and 9 in column 2. The column tests below keep map 3 from touching map 4,
    // which starts the next row.
    const unsigned column = (mapNo - 1) % kWorldColumns;
    // A cell is on at most one of the left and right edges and one of the top and bottom ones.
    if (x == 0 && column != 0)
    {
        add(mapNo - 1, kMapWidth - 1, y);
    }
    if (x == kMapWidth - 1 && column != kWorldColumns - 1)
    {
        add(mapNo + 1, 0, y);
    }
    // The row with the higher numbers lies on the y = 0 side. With nine maps, cell (39, 0) of map
    // 4 touches (0, 0) of map 5 and (39, 29) of map 7.
    if (y == 0 && mapNo + kWorldColumns <= mapCount)
    {
        add(mapNo + kWorldColumns, x, kMapHeight - 1);
    }
    // Map numbers are unsigned, so the test must come before the subtraction: map 4 leads to map
    // 1, while maps 1 to 3 have no neighbour on this side.
    if (y == kMapHeight - 1 && mapNo > kWorldColumns)
    {
        add(mapNo - kWorldColumns, x, 0);
    }
    return touching;
}

// Both outputs are overwritten even when the result is false, and either may then be null, so
// callers must test the result before using them.
bool CSavedataUtility::mapPair(unsigned mapNo, const CDatabaseMap*& data, CSavedataMap*& save) const
{
    data = CDatabase::sharedDatabaseMap(mapNo);
    save = getSavedataMap(mapNo);
    return data && save;
}

bool CSavedataUtility::isCellGreen(const CSavedataMap& save, const CMapData& cell) const
{
    return save.getUnit(cell.id).green;
}

// A foothold is green land, a revived village, or an enabled power spot or shrine, on the cell
// itself or next to it. The search stays inside the one map; greenAcrossBorders is what carries
// green over an edge.
bool CSavedataUtility::hasFoothold(const CDatabaseMap& data, const CSavedataMap& save,
                                   const CMapData& cell) const
{
    return anyAround(data, cell,
                     [&](const CMapData& near)
                     {
                         // A cell that is not green land can still count through the object on it,
                         // so the test falls through to the object type.
                         if (near.isLand && isCellGreen(save, near))
                         {
                             return true;
                         }
                         const uint32_t id = static_cast<uint32_t>(near.objectId);
                         switch (near.objectType)
                         {
                         case ObjectKind::kVillage:
                             return getSavedataVillage()->isRevived(id);
                         case ObjectKind::kPowerSpot:
                             return getSavedataPowerSpot()->isEnabled(id);
                         case ObjectKind::kShrine:
                             return getSavedataShrine()->isEnabled(id);
                         default:
                             return false;
                         }
                     });
}

// Since the cell is not green itself, its foothold must come from a neighbour or from an object
// standing on the cell.
bool CSavedataUtility::canGreenOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save) || cell.id == 0 || isCellGreen(*save, cell))
    {
        return false;
    }
    return hasFoothold(*data, *save, cell);
}

// One part of the group with a foothold is enough for the whole group, so the entire map is
// searched for parts. Group 0 is refused first, as it would otherwise match every gimmick cell
// without a group.
bool CSavedataUtility::canRecoverGimmickOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save) || cell.groupNo == 0)
    {
        return false;
    }
    for (const CMapData& part : data->mMapDataList)
    {
        if (part.gimmickType != 0 && part.groupNo == cell.groupNo && hasFoothold(*data, *save, part))
        {
            return true;
        }
    }
    return false;
}

// Stricter than hasFoothold about objects: a green cell must be on or beside some part of the
// object, and a revived village or enabled shrine nearby does not count. The green cell need not
// be land here.
bool CSavedataUtility::canRecoverObjectOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save) || cell.objectType == 0)
    {
        return false;
    }
    for (const CMapData& part : data->mMapDataList)
    {
        if (part.objectType == cell.objectType && part.objectId == cell.objectId &&
            anyAround(*data, part, [&](const CMapData& near) { return isCellGreen(*save, near); }))
        {
            return true;
        }
    }
    return false;
}

bool CSavedataUtility::isGimmickActiveOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CSavedataMap* save = getSavedataMap(mapNo);
    if (cell.gimmickType == 0 || !save)
    {
        return false;
    }
    // The state of a gimmick spanning several cells is kept in the unit of its anchor cell; a cell
    // without an anchor uses its own. A set gimmick bit means cleared, hence the negation.
    const uint32_t anchor = cell.anchor ? cell.anchor->id : cell.id;
    return !save->getUnit(anchor).gimmick;
}

bool CSavedataUtility::isInactiveSpringOrBridgeOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CSavedataMap* save = getSavedataMap(mapNo);
    if (cell.springBridgeType == 0 || !save)
    {
        return false;
    }
    // Springs and bridges share the gimmick bit of the anchor's unit, but here an unset bit means
    // inactive, whereas for a gimmick it means still active.
    const uint32_t anchor = cell.anchor ? cell.anchor->id : cell.id;
    return !save->getUnit(anchor).gimmick;
}

bool CSavedataUtility::canGreen(const CMapData& cell) const
{
    return canGreenOnMap(getPlayedMapNo(), cell);
}

bool CSavedataUtility::canRecoverGimmick(const CMapData& cell) const
{
    return canRecoverGimmickOnMap(getPlayedMapNo(), cell);
}

bool CSavedataUtility::canRecoverObject(const CMapData& cell) const
{
    return canRecoverObjectOnMap(getPlayedMapNo(), cell);
}

bool CSavedataUtility::isGimmickActive(const CMapData& cell) const
{
    return isGimmickActiveOnMap(getPlayedMapNo(), cell);
}

bool CSavedataUtility::isInactiveSpringOrBridge(const CMapData& cell) const
{
    return isInactiveSpringOrBridgeOnMap(getPlayedMapNo(), cell);
}

// An unknown type and a row that needs no ability both give kNone; canBreakGimmick tells them
// apart, refusing the first and allowing the second.
AbilityKind CSavedataUtility::getGimmickBreaker(unsigned gimmickType)
{
    const CGimmickRow* row = gimmickrows::find(gimmickType);
    return row != nullptr ? row->breaker : AbilityKind::kNone;
}

bool CSavedataUtility::canBreakGimmick(const CMapData& cell) const
{
    const CGimmickRow* row = gimmickrows::find(cell.gimmickType);
    if (row == nullptr)
    {
        return false;
    }
    return row->breaker == AbilityKind::kNone || getSavedataUpgrade()->getLevel(row->breaker) > 0;
}

// A map counts as newly opened from the moment the rank reaches its opening rank until its own
// intro flag is set. Maps 0 and 1 are excluded.
bool CSavedataUtility::isMapNewlyOpened(unsigned mapNo) const
{
    if (mapNo <= 1)
    {
        return false;
    }
    const CSavedataUser* user = getSavedataUser();
    if (user->getRank() < parameters()->getMapOpenRank(mapNo, user->isClear()))
    {
        return false;
    }
    return !user->isTutorialFlag(mapNo + TutorialTalk::kMapIntroBase);
}

bool CSavedataUtility::isMissionUnlocked() const
{
    return getSavedataUser()->isTutorialFlag(TutorialTalk::kTrial) &&
           getSavedataVillage()->hasRevivedVillage();
}

// All conditions must hold together: trials unlocked, goddess and twitter values still 0, and a
// play value of at least 2.
bool CSavedataUtility::canShowShareBonus() const
{
    return isMissionUnlocked() && getSavedataUser()->getGoddess() == 0 &&
           getSavedataTime()->getTwitter() == 0 && getSavedataTime()->getPlay() > 1;
}

void CSavedataUtility::saveIfBasicTutorialDone()
{
    if (isBasicTutorialDone())
    {
        save(false);
    }
}
