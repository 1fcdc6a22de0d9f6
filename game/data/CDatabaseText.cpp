/*
 * Fills the keyed text table from its embedded CSV, reading id, key and text from columns 0 to 2.
 */
#include "game/data/CDatabaseText.h"

#include "game/data/csv/MasterCsv.h"

CDatabaseText::CDatabaseText()
{
    loadData();
}

const char* CDatabaseText::getTextData() const
{
    return kTextListCsv;
}

void CDatabaseText::parseRow(std::vector<std::string> cells)
{
    CTextData data;
    data.id = csvUInt(cells, 0);
    data.key = csvText(cells, 1);
    data.text = csvTextWithBreaks(cells, 2);
    mRows.push_back(data);
}
