#pragma once

#include "game/data/CComboData.h"
#include "game/data/CDatabaseBase.h"

#include <string>
#include <vector>

// The 33 festivals.
class CDatabaseCombo : public CDatabaseBase<CComboData>
{
public:
    CDatabaseCombo();

    const char* getFileName() const override { return "combo_list.csv"; }
    const char* getTextData() const override;
    void parseRow(std::vector<std::string> cells) override;

    // The festival for a set of offered items: among the festivals that hold every offered id (repeats
    // counted), the rarest, then the lowest No.; the nameless festival when none holds them all. An empty
    // offering holds nothing and gives the nameless festival too.
    CComboData findComboData(std::vector<unsigned> itemIds) const;

    // "无名祭典": rate 1.2, 600 seconds, no id.
    static CComboData getNamelessComboData();
};
