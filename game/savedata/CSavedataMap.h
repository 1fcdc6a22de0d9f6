#pragma once

#include "engine/math/Vec2.h"
#include "game/savedata/CSavedataBase.h"

#include <cstdint>
#include <map>

// One field map's progress: which cells are green and which gimmicks are cleared, and whether the area's
// full restoration was announced. Stored as "map<number>.dat".
class CSavedataMap : public CSavedataBase
{
public:
    struct Unit
    {
        uint32_t id = 0;
        bool green = false;
        bool gimmick = false;
        // From the map data; never stored.
        bool land = false;
    };

    // One record per cell of that map's data (none when the map has no data).
    explicit CSavedataMap(unsigned mapNo);

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override;

    virtual bool isAllRecover() const { return mAllRecover; }
    virtual void setAllRecover(bool value)
    {
        mAllRecover = value;
        markDirty();
    }

    unsigned getMapNo() const { return mMapNo; }
    Unit* findUnit(uint32_t id);
    // A copy; a record with id 0 for a cell id without one.
    Unit getUnit(uint32_t id) const;
    // The record of the cell at a grid point (column, row from the top left).
    Unit getUnitAtGridPoint(const engine::Vec2& gridPoint) const;
    // Stores the record under its id (the land flag included).
    void setUnit(const Unit& unit);
    // Green land cells.
    unsigned getGreenCount() const;
    // Green land cells in percent of the land cells, truncated; 0 without land.
    unsigned getRecoveryRate() const;

private:
    unsigned mMapNo;
    std::map<uint32_t, Unit> mUnits;
    bool mAllRecover = false;
};
