/*
 * Declares the table of keyed texts, which supplies its CSV source and row parser to the shared
 * database base class.
 */
#pragma once

#include "game/data/CDatabaseBase.h"
#include "game/data/CTextData.h"

#include <string>
#include <vector>

// The small keyed text table.
class CDatabaseText : public CDatabaseBase<CTextData>
{
public:
    CDatabaseText();

    const char* getFileName() const override { return "text_list.csv"; }
    const char* getTextData() const override;
    void parseRow(std::vector<std::string> cells) override;
};
