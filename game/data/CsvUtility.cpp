/*
 * Cuts table text into rows and cells and reads single cells by position. splitCSV runs
 * splitString twice, by row separator and then by comma; the typed readers all fetch through
 * csvCell, which alone handles short rows.
 */
#include "game/data/CsvUtility.h"

#include "game/common/Utility.h"

#include <cstring>

std::vector<std::string> splitString(const std::string& text, const char* separator)
{
    std::vector<std::string> pieces;
    const size_t separatorLength = separator ? std::strlen(separator) : 0;
    // An empty separator matches everywhere without moving start on, so the loop below would never
    // end.
    if (separatorLength == 0)
    {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    size_t found;
    while ((found = text.find(separator, start, separatorLength)) != std::string::npos)
    {
        pieces.emplace_back(text, start, found - start);
        start = found + separatorLength;
    }
    // When the text ends with the separator, start equals its length and this adds an empty piece:
    // "a,,b," gives "a", "", "b", "".
    pieces.emplace_back(text, start, std::string::npos);
    return pieces;
}

std::vector<std::vector<std::string>> splitCSV(const std::string& text, const char* rowSeparator)
{
    std::vector<std::vector<std::string>> table;
    const std::vector<std::string> rows = splitString(text, rowSeparator);
    table.reserve(rows.size());
    for (const std::string& row : rows)
    {
        table.push_back(splitString(row, ","));
    }
    return table;
}

const std::string& csvCell(const std::vector<std::string>& cells, size_t index)
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::string empty;
    return index < cells.size() ? cells[index] : empty;
}

uint32_t csvUInt(const std::vector<std::string>& cells, size_t index)
{
    return string2value<uint32_t>(csvCell(cells, index));
}

uint64_t csvUInt64(const std::vector<std::string>& cells, size_t index)
{
    return string2value<uint64_t>(csvCell(cells, index));
}

float csvFloat(const std::vector<std::string>& cells, size_t index)
{
    return string2value<float>(csvCell(cells, index));
}

std::string csvText(const std::vector<std::string>& cells, size_t index)
{
    return csvCell(cells, index);
}

std::string csvTextWithBreaks(const std::vector<std::string>& cells, size_t index)
{
    return replaceAll(csvCell(cells, index), "<br>", "\n");
}
