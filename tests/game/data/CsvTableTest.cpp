/*
 * Covers the path from raw text to records: splitting into rows and cells, converting single
 * cells, and the loading and lookup that CDatabaseBase gives to its tables. A small three-column
 * table stands on that base, so each test can pass in its own text. Loading skips three header
 * rows, drops the last piece and hands each remaining row to parseRow. Lookup by id goes through
 * an index, while getDataAt and getDataList follow the order of the rows.
 */
#include "game/data/CDatabaseBase.h"
#include "game/data/CsvUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Pieces = std::vector<std::string>;

// A text with n separators always gives n + 1 pieces, so even an empty text gives one empty piece.
// The loader's rule of dropping the last piece depends on this.
TEST(SplitString, KeepsEmptyPiecesAndThePieceAfterTheLastSeparator)
{
    const struct
    {
        const char* text;
        const char* separator;
        Pieces pieces;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b", ""}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"r1<EOL>r2<EOL>", "<EOL>", {"r1", "r2", ""}},
        {"x<EOL<EOL>y", "<EOL>", {"x<EOL", "y"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(splitString(c.text, c.separator), c.pieces) << c.text;
    }
}

TEST(SplitCsv, RowsThenCells)
{
    const auto table = splitCSV("a,b<EOL>,c<EOL>", "<EOL>");
    // The piece after the final <EOL> becomes a row with one empty cell, not a row without cells.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], (Pieces{"a", "b"}));
    EXPECT_EQ(table[1], (Pieces{"", "c"}));
    EXPECT_EQ(table[2], (Pieces{""}));
}

TEST(CsvCells, ShortRowsReadEmptyAndBreaksTurnIntoLineFeeds)
{
    // The row has three cells, so index 9 tests reading past its end, which gives 0 or an empty
    // text.
    const Pieces row{" 7", "a<br>b<br>", "1.5"};
    EXPECT_EQ(csvUInt(row, 0), 7u);
    EXPECT_EQ(csvUInt(row, 9), 0u);
    EXPECT_EQ(csvText(row, 9), "");
    EXPECT_FLOAT_EQ(csvFloat(row, 2), 1.5f);
    EXPECT_EQ(csvText(row, 1), "a<br>b<br>");
    EXPECT_EQ(csvTextWithBreaks(row, 1), "a\nb\n");
}

// The defaults matter: an untouched record is what a failed lookup returns, hence id 0 and the
// name "invalid".
struct CSampleData
{
    virtual ~CSampleData() = default;
    unsigned id = 0;
    std::string name = "invalid";
    unsigned value = 0;
};

// A two-column table over a text given to it, as each game table is over its own.
class CSampleTable : public CDatabaseBase<CSampleData>
{
public:
    // loadData must be called here and not in a base constructor: the overrides below take effect
    // only once this class is being constructed, and mText must already hold the text.
    explicit CSampleTable(std::string text) : mText(std::move(text)) { loadData(); }

    const char* getFileName() const override { return "sample_list.csv"; }
    // The pointer refers to mText's own buffer, so it is valid only while the table lives and
    // mText is unchanged.
    const char* getTextData() const override { return mText.c_str(); }
    // Called with the cells of one data row. It appends a record even when cells are missing,
    // since the csv readers accept an index past the end.
    void parseRow(std::vector<std::string> cells) override
    {
        CSampleData data;
        data.id = csvUInt(cells, 0);
        data.name = csvText(cells, 1);
        data.value = csvUInt(cells, 2);
        mRows.push_back(data);
    }

private:
    std::string mText;
};

// Ends with <EOL>, so whatever a test appends starts at the fourth row, the first one read as
// data.
const char* const kHeader = "sample_list,,<EOL>,,<EOL>ID,名前,値<EOL>";

TEST(CDatabaseBase, ReadsDataRowsAndLooksUpById)
{
    // Numbers are read from the leading digits after spaces: " 7" and "7a" both give 7, while "a7"
    // starts with no digit and gives 0.
    CSampleTable table(std::string(kHeader) + "1,one, 7<EOL>2,two,7a<EOL>5,five,a7<EOL>");
    ASSERT_EQ(table.getCount(), 3u);
    EXPECT_EQ(table.getData(1).value, 7u);
    EXPECT_EQ(table.getData(2).value, 7u);
    EXPECT_EQ(table.getData(5).value, 0u);
    EXPECT_EQ(table.getData(5).name, "five");
    EXPECT_EQ(table.getDataAt(1).name, "two");
    EXPECT_EQ(table.getDataList().size(), 3u);
    // No row has id 0, and an id between rows has no record.
    EXPECT_EQ(table.getData(0).name, "invalid");
    EXPECT_EQ(table.getData(3).id, 0u);
    // Past the end gives the default record rather than a read out of bounds.
    EXPECT_EQ(table.getDataAt(3).name, "invalid");
}

TEST(CDatabaseBase, TheLastPieceIsAlwaysDropped)
{
    // Without the final "<EOL>" the last data row is the dropped piece.
    CSampleTable table(std::string(kHeader) + "1,one,1<EOL>2,two,2");
    EXPECT_EQ(table.getCount(), 1u);
    EXPECT_EQ(table.getData(2).name, "invalid");
}

TEST(CDatabaseBase, HeaderOnlyTextsGiveAnEmptyTable)
{
    // The first two texts split into four pieces, three headers and the dropped last one. The
    // other two give a single piece, fewer than the header rows, and must not make the row count
    // wrap below zero.
    for (const std::string& text : {std::string(kHeader), std::string(kHeader) + "1,one,1", std::string(),
                                    std::string("no separator at all")})
    {
        CSampleTable table(text);
        EXPECT_EQ(table.getCount(), 0u) << text;
        EXPECT_TRUE(table.getDataList().empty());
        EXPECT_EQ(table.getData(1).name, "invalid");
        EXPECT_EQ(table.getData(0).name, "invalid");
    }
}

TEST(CDatabaseBase, LaterRowWinsTheIndexWhileRowsKeepBoth)
{
    CSampleTable table(std::string(kHeader) + "4,first,1<EOL>4,second,2<EOL>");
    EXPECT_EQ(table.getCount(), 2u);
    EXPECT_EQ(table.getData(4).name, "second");
    EXPECT_EQ(table.getDataAt(0).name, "first");
}

TEST(CDatabaseBase, ShortAndLongRowsAreReadByPosition)
{
    // A "," inside a text cuts it; cells beyond the last read column are ignored, missing ones read empty.
    CSampleTable table(std::string(kHeader) + "1,a,b,3<EOL>2<EOL>");
    ASSERT_EQ(table.getCount(), 2u);
    EXPECT_EQ(table.getData(1).name, "a");
    // The extra comma moves "b" into the value column, where it reads as 0, and the 3 lands in a
    // column nobody reads.
    EXPECT_EQ(table.getData(1).value, 0u);
    // The name is empty and not "invalid" because the row exists and parseRow overwrote the
    // default.
    EXPECT_EQ(table.getData(2).name, "");
    EXPECT_EQ(table.getData(2).value, 0u);
}

TEST(CDatabaseBase, ReloadReplacesRowsButAnEmptyTextKeepsThem)
{
    CSampleTable table(std::string(kHeader) + "1,one,1<EOL>2,two,2<EOL>");
    table.loadText(std::string(kHeader) + "3,three,3<EOL>");
    EXPECT_EQ(table.getCount(), 1u);
    // The index is rebuilt along with the rows, so ids from the earlier text are no longer found.
    EXPECT_EQ(table.getData(1).name, "invalid");
    EXPECT_EQ(table.getData(3).name, "three");
    // A text with headers alone has no data rows, and the load leaves the present rows in place.
    table.loadText(kHeader);
    EXPECT_EQ(table.getCount(), 1u);
    EXPECT_EQ(table.getFileName(), std::string("sample_list.csv"));
    EXPECT_EQ(table.getHeaderRowCount(), 3u);
    EXPECT_EQ(table.getRowSeparator(), std::string("<EOL>"));
}

} // namespace
