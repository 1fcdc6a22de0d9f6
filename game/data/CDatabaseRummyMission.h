#pragma once

#include "game/data/CDatabaseBase.h"
#include "game/data/CRummyMissionData.h"

#include <string>
#include <vector>

// The guide's 116 missions over the nine maps.
class CDatabaseRummyMission : public CDatabaseBase<CRummyMissionData>
{
public:
    CDatabaseRummyMission();

    const char* getFileName() const override { return "rummy_list.csv"; }
    const char* getTextData() const override;
    void parseRow(std::vector<std::string> cells) override;

    // The missions of a map in list order.
    std::vector<CRummyMissionData> getDataListByMap(unsigned map) const;
};
