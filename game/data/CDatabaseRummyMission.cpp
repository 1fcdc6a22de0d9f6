/*
 * Reads the mission table by column position and selects missions by their map number.
 */
#include "game/data/CDatabaseRummyMission.h"

#include "game/data/csv/MasterCsv.h"

CDatabaseRummyMission::CDatabaseRummyMission()
{
    loadData();
}

const char* CDatabaseRummyMission::getTextData() const
{
    return kRummyListCsv;
}

void CDatabaseRummyMission::parseRow(std::vector<std::string> cells)
{
    CRummyMissionData data;
    data.id = csvUInt(cells, 0);
    data.map = csvUInt(cells, 1);
    data.no = csvUInt(cells, 2);
    // Column 3 is skipped; the kind is taken from the number in column 4.
    data.type = static_cast<MissionKind>(csvUInt(cells, 4));
    data.value = csvUInt(cells, 5);
    data.reward = csvUInt(cells, 6);
    data.text = csvTextWithBreaks(cells, 7);
    mRows.push_back(data);
}

// Map 0 is no wildcard here, unlike in CDatabaseMapCharacter::getDataList: it matches only rows
// whose map is 0.
std::vector<CRummyMissionData> CDatabaseRummyMission::getDataListByMap(unsigned map) const
{
    std::vector<CRummyMissionData> list;
    for (const CRummyMissionData& row : mRows)
    {
        if (row.map == map)
        {
            list.push_back(row);
        }
    }
    return list;
}
