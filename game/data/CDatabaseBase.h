#pragma once

#include "engine/core/Log.h"
#include "game/data/CsvUtility.h"

#include <map>
#include <string>
#include <vector>

// The base of every master table: rows read once from the table's CSV text, an index by id, and
// lookups that hand out copies. T is the record type; its default-constructed value is the record
// returned for an id that no row has.
//
// CSV text: rows separated by "<EOL>", cells by ","; three header rows (name, empty, headings), then
// one row per record; the text ends with "<EOL>", and the piece after it is always dropped.
template <class T> class CDatabaseBase
{
public:
    virtual ~CDatabaseBase() = default;

    virtual unsigned getCount() const { return static_cast<unsigned>(mRows.size()); }

    // A copy of the row at that position; the default record past the end.
    virtual T getDataAt(unsigned index) const { return index < mRows.size() ? mRows[index] : T(); }

    // A copy of the row with that id (the later row when two share it); the default record when none.
    virtual T getData(unsigned id) const
    {
        const auto found = mIndex.find(id);
        return found != mIndex.end() ? found->second : T();
    }

    virtual std::vector<T> getDataList() const { return mRows; }
    // The rows in table order and a row by id, without copying: for the game's per-frame rules, which
    // must not allocate. The table is read-only after start-up, so the references stay valid.
    const std::vector<T>& getRows() const { return mRows; }
    // Null for an id that no row has.
    const T* findData(unsigned id) const
    {
        const auto found = mIndex.find(id);
        return found != mIndex.end() ? &found->second : nullptr;
    }

    // Drops every row and the index; count is the number of rows about to be parsed.
    virtual void clear(unsigned count)
    {
        (void)count;
        while (!mRows.empty())
        {
            mRows.pop_back();
        }
        mIndex.clear();
    }

    // Converts the cells of one data row into a record and appends it; each table overrides it.
    virtual void parseRow(std::vector<std::string> cells) { (void)cells; }

    virtual void buildIndex()
    {
        for (const T& row : mRows)
        {
            mIndex[row.id] = row;
        }
    }

    virtual unsigned getHeaderRowCount() const { return 3; }
    // Informational; nothing loads a file by this name.
    virtual const char* getFileName() const { return "invalid.csv"; }
    virtual std::string getText() const { return getTextData(); }
    virtual const char* getTextData() const { return ""; }
    virtual const char* getRowSeparator() const { return "<EOL>"; }

    // Reads the table's own text. Each table's constructor calls it once its overrides are in place.
    void loadData() { loadText(getText()); }

    // Reads the given text in place of the table's own. A text without data rows leaves the table as
    // it was.
    void loadText(const std::string& text)
    {
        const std::vector<std::vector<std::string>> table = splitCSV(text, getRowSeparator());
        if (table.empty())
        {
            return;
        }
        const size_t headerRows = getHeaderRowCount();
        const size_t end = table.size() - 1;
        if (end <= headerRows)
        {
            return;
        }
        clear(static_cast<unsigned>(end - headerRows));
        mRows.reserve(end - headerRows);
        const size_t headingCells = headerRows > 0 ? table[headerRows - 1].size() : 0;
        size_t shortRows = 0;
        for (size_t i = headerRows; i < end; ++i)
        {
            if (table[i].size() < headingCells)
            {
                ++shortRows;
            }
            parseRow(table[i]);
        }
        buildIndex();
        if (shortRows > 0)
        {
            // Their missing cells read as empty; the game's own texts never have such rows.
            engine::log("%s: %zu rows have fewer cells than the headings", getFileName(), shortRows);
        }
    }

protected:
    std::vector<T> mRows;
    std::map<unsigned, T> mIndex;
};
