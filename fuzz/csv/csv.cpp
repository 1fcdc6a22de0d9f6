// Feeds arbitrary text to the CSV splitter and to the table reader.
#include "game/data/CDatabaseBase.h"
#include "game/data/CsvUtility.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

struct CFuzzData
{
    virtual ~CFuzzData() = default;
    unsigned id = 0;
    std::string text = "invalid";
    uint64_t big = 0;
    float rate = 0.0f;
};

class CFuzzTable : public CDatabaseBase<CFuzzData>
{
public:
    void parseRow(std::vector<std::string> cells) override
    {
        CFuzzData data;
        data.id = csvUInt(cells, 0);
        data.text = csvTextWithBreaks(cells, 1);
        data.big = csvUInt64(cells, 2);
        data.rate = csvFloat(cells, 3);
        mRows.push_back(data);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    splitCSV(text, "<EOL>");
    CFuzzTable table;
    table.loadText(text);
    for (unsigned i = 0; i <= table.getCount(); ++i)
    {
        table.getData(table.getDataAt(i).id);
    }
    return 0;
}
