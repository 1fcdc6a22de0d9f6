// Sections (each marked below as "// --- name ---"): reading a source; validation; writing the tile map.
#include "tools/mapbuild/MapSource.h"

#include "game/data/CGimmickRow.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace tools
{

namespace
{

// Turns the text description of a map into a MapDocument, checks that document and writes it as a
// TMX tile map in XML. Parser reads line by line and puts included sources into the same document,
// while loadMapSourceFile supplies the reader that fetches those sources from disk. Faults of
// wording are caught while reading; faults that need the finished grids, such as overlaps or cells
// off the map, wait for validateMap. writeTmx looks up letters and cells without testing them, so
// it must be given a document that validateMap has accepted.
constexpr int kMaxSide = 256;
// The first source has depth 0 and a source at depth 4 may not include, so a chain holds at most
// five sources. This also ends a source that includes itself.
constexpr int kMaxIncludeDepth = 4;
// The ground tileset image is 128 x 48 pixels in 16-pixel tiles, 8 x 3 = 24 tiles, so a higher GID
// would fall into the flag tileset that starts at 25.
constexpr uint32_t kMaxGid = 24;
// Pixels per cell side. The source counts in cells, and object() multiplies by this for the tile
// map.
constexpr int kTile = 16;
// The flag tileset follows the 24 tiles of mapchip.png; its tiles carry the properties the reader looks for.
constexpr uint32_t kFlagFirstGid = 25;

// The gimmick grid's letters besides the gimmick kinds' own (game/data/CGimmickRow.h): none and the water
// works.
struct WaterLetter
{
    char letter;
    const char* type;
};
// The order here fixes the flag tile ids of the water works. writeTmx also tests the letters 's'
// and 'b' directly to choose the ground tile, so a changed letter must be changed there too.
const WaterLetter kWaterLetters[] = {{'s', "spring"}, {'b', "bridge"}};
// The chest's letter, which the treasure flags must stand on.
constexpr char kTreasureLetter = gimmickrows::find(GimmickKind::kTreasure)->letter;
// Flag tileset: tile 0 is land, then one tile per gimmick kind in kind order, then the water works in
// kWaterLetters' order.
std::vector<const char*> flagGimmickTypes()
{
    // A type's index in this list decides both its tile id in the flag tileset and the GID written
    // into the gimmick layer. Both come from this one list in writeTmx, which keeps them in step.
    std::vector<const char*> types;
    for (const CGimmickRow& row : kGimmickRows)
    {
        types.push_back(row.name);
    }
    for (const WaterLetter& entry : kWaterLetters)
    {
        types.push_back(entry.type);
    }
    return types;
}
// Tiles drawn on the ground layer under springs and bridges.
constexpr uint32_t kSpringGid = 11;
constexpr uint32_t kBridgeGid = 10;

// Grid faults are reported by cell, so they carry no line.
std::string located(const std::string& file, int line, const std::string& why)
{
    return line > 0 ? file + ":" + std::to_string(line) + ": " + why : file + ": " + why;
}

// Whitespace-separated words; "quoted text" is one word (\" and \\ escape). False on an open quote.
bool tokenize(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        // A semicolon starts a comment only where a word would start. Inside a word or a quoted
        // text it is an ordinary character, so "a;b" stays one word.
        if (c == ';')
        {
            break;
        }
        std::string word;
        if (c == '"')
        {
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                char d = line[i++];
                // The character after a backslash is taken literally, which is how a quote gets
                // into a text. A backslash that ends the line has nothing to escape and is kept,
                // and the quote then counts as open.
                if (d == '\\' && i < line.size())
                {
                    word += line[i++];
                    continue;
                }
                if (d == '"')
                {
                    closed = true;
                    break;
                }
                word += d;
            }
            if (!closed)
            {
                return false;
            }
        }
        else
        {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            {
                word += line[i++];
            }
        }
        // An empty pair of quotes also arrives here and yields an empty word, so callers cannot
        // take a word to be non-empty.
        words.push_back(word);
    }
    return true;
}

// Accepts plain decimal digits up to max and leaves out untouched on failure. Signs are refused,
// so callers never get a negative number and need to test only for zero where zero is not allowed.
bool toNumber(const std::string& word, long max, long& out)
{
    // Nine digits at most keep the sum below 1,000,000,000, which fits even a 32-bit long, so the
    // loop cannot overflow before the test against max.
    if (word.empty() || word.size() > 9)
    {
        return false;
    }
    long value = 0;
    for (char c : word)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value > max)
    {
        return false;
    }
    out = value;
    return true;
}

// Opening a directory as a stream can succeed on some systems and then read as empty, so the kind
// of file is tested before opening. stat follows symbolic links, so a link to a regular file
// passes.
bool isRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// --- reading a source ---

class Parser
{
public:
    Parser(const MapIncludeReader& include, MapDocument& out) : _include(include), _out(out) {}

    // Reads one source to its end and is called again by readInclude for a nested one. Each call
    // has its own Reading, while the document and the error text are shared, so the first fault
    // stops the whole chain and keeps the name of the source it came from.
    bool parse(const std::string& text, const std::string& file, int depth, std::string& error)
    {
        Reading reading{file, depth, error};
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
        {
            ++reading.lineNo;
            // Sources with CRLF line ends leave a carriage return here. gridRow trims only spaces
            // and tabs, so without this step "end" would not be recognised and rows would be one
            // cell too wide.
            if (!line.empty() && line.back() == '\r')
            {
                line.pop_back();
            }
            // Inside a grid the words of a line mean nothing, so the open grid decides which
            // reader gets the line. A ground row may therefore look like a statement without being
            // read as one.
            if (!(reading.grid ? gridRow(reading, line) : sourceLine(reading, line)))
            {
                return false;
            }
        }
        // A grid must close in the source that opened it. The fault is reported at the line where
        // the grid began, since the end of the text says little about which grid was left open.
        if (reading.grid)
        {
            return reading.fail(reading.gridStart, "grid without 'end'");
        }
        return true;
    }

private:
    using Words = std::vector<std::string>;

    // One source being read (an included one has its own): where it stands and the grid it is inside, if any.
    struct Reading
    {
        // A reference, so the name must outlive the reading. For an include it refers to a word
        // held by the calling sourceLine, which stays alive until the nested parse returns.
        const std::string& file;
        int depth;
        std::string& error;
        int lineNo = 0;
        // Points into the document at the grid being filled, or is null outside a grid. It is not
        // owned here.
        std::vector<std::string>* grid = nullptr;
        int gridStart = 0;

        // Returns false so that a reader can report and leave in one statement.
        bool fail(int line, const std::string& why)
        {
            error = located(file, line, why);
            return false;
        }
    };

    // A line inside a ground or gimmicks grid: a row, a comment, or the grid's end.
    bool gridRow(Reading& reading, const std::string& line)
    {
        // Blanks at both ends are cut, so rows may be indented. An empty cell has to be written as
        // '.', because a blank at the edge would be lost and shift or shorten the row.
        const size_t end = line.find_last_not_of(" \t");
        const std::string row = end == std::string::npos ? std::string() : line.substr(0, end + 1);
        const size_t start = row.find_first_not_of(" \t");
        const std::string trimmed = start == std::string::npos ? std::string() : row.substr(start);
        if (trimmed == "end")
        {
            reading.grid = nullptr;
            return true;
        }
        if (trimmed.empty() || trimmed[0] == ';')
        {
            return true;
        }
        // The row count is tested before the push, so 256 rows are accepted and the 257th is
        // refused. Differing row widths are left to checkCells.
        if (reading.grid->size() >= static_cast<size_t>(kMaxSide) ||
            trimmed.size() > static_cast<size_t>(kMaxSide))
        {
            return reading.fail(reading.lineNo, "grid larger than " + std::to_string(kMaxSide) + " cells");
        }
        reading.grid->push_back(trimmed);
        return true;
    }

    // A line outside a grid: an include, the start of a grid, or a statement.
    bool sourceLine(Reading& reading, const std::string& line)
    {
        using Read = bool (Parser::*)(Reading&, const Words&);
        // These forms are tried before the statements because they need the Reading. A lone
        // "ground" opens the grid, while "ground" with more words falls through to readGround and
        // adds a legend entry.
        static const struct
        {
            bool (*matches)(const Words& words);
            Read read;
        } kLines[] = {
            {[](const Words& w) { return w[0] == "include"; }, &Parser::readInclude},
            {[](const Words& w) { return (w[0] == "ground" || w[0] == "gimmicks") && w.size() == 1; },
             &Parser::startGrid},
        };
        Words words;
        if (!tokenize(line, words))
        {
            return reading.fail(reading.lineNo, "unclosed quote");
        }
        // Blank and comment lines give no words. They must leave here, since the matchers and
        // statement() look at the first word without testing that there is one.
        if (words.empty())
        {
            return true;
        }
        for (const auto& kind : kLines)
        {
            if (kind.matches(words))
            {
                return (this->*kind.read)(reading, words);
            }
        }
        // Statement readers know only the reason for a fault; the source name and line are added
        // here. fail() returns false, so the whole expression is true only when the statement was
        // read.
        std::string why;
        return statement(words, reading.lineNo, why) || reading.fail(reading.lineNo, why);
    }

    // Reads the named source in place, as if its lines stood here, into the same document. Its
    // legend entries, grids and statements therefore count for the including map, and duplicates
    // are found across both.
    bool readInclude(Reading& reading, const Words& words)
    {
        if (words.size() != 2)
        {
            return reading.fail(reading.lineNo, "include takes one file name");
        }
        if (reading.depth >= kMaxIncludeDepth)
        {
            return reading.fail(reading.lineNo, "includes nested too deep");
        }
        std::string included;
        if (!_include || !_include(words[1], included))
        {
            return reading.fail(reading.lineNo, "cannot read '" + words[1] + "'");
        }
        // The nested source reports into the same error string under its own name and line, so
        // nothing is added to its message on the way back.
        return parse(included, words[1], reading.depth + 1, reading.error);
    }

    bool startGrid(Reading& reading, const Words& words)
    {
        // From the next line on, parse() hands lines to gridRow, until "end" clears the pointer.
        reading.grid = words[0] == "ground" ? &_out.ground : &_out.gimmicks;
        // Rows already present come from an earlier grid, perhaps in an included source. Adding to
        // them would join two grids into one.
        if (!reading.grid->empty())
        {
            return reading.fail(reading.lineNo, "second " + words[0] + " grid");
        }
        reading.gridStart = reading.lineNo;
        return true;
    }

    // "at X Y [size W H]" from words[from]; the rest of the line must be empty unless allowRest.
    bool block(const std::vector<std::string>& words, size_t from, bool sized, MapBlock& out,
               std::string& why, int defaultSide = 1)
    {
        long x = 0;
        long y = 0;
        // With from = 2, "village 7 at 3 4" has "at" at index 2 and the numbers at 3 and 4, so
        // five words are needed. The count is tested first because the later tests index into the
        // words.
        if (words.size() < from + 3 || words[from] != "at" || !toNumber(words[from + 1], kMaxSide, x) ||
            !toNumber(words[from + 2], kMaxSide, y))
        {
            why = "expected 'at X Y'";
            return false;
        }
        out.x = static_cast<int>(x);
        out.y = static_cast<int>(y);
        out.width = out.height = defaultSide;
        size_t next = from + 3;
        // Where a size is allowed, further words must be exactly "size W H". The upper limit here
        // is just kMaxSide; whether the block lies on the map is settled by validateMap, since the
        // grid may come later in the source.
        if (sized && words.size() > next)
        {
            long w = 0;
            long h = 0;
            if (words.size() != next + 3 || words[next] != "size" ||
                !toNumber(words[next + 1], kMaxSide, w) || !toNumber(words[next + 2], kMaxSide, h) || w < 1 ||
                h < 1)
            {
                why = "expected 'size W H' (at least 1 x 1)";
                return false;
            }
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
            next += 3;
        }
        // Reached with words left over only when no size is allowed, as for an event, where even a
        // well-formed "size 2 2" is refused as unexpected.
        if (words.size() != next)
        {
            why = "unexpected '" + words[next] + "'";
            return false;
        }
        return true;
    }

    // Looks the first word up in the table and calls its reader. Several names share a reader,
    // which tells them apart by looking at that word again. To add a statement, add a row here.
    bool statement(const Words& words, int lineNo, std::string& why)
    {
        using Read = bool (Parser::*)(const Words&, int, std::string&);
        static const struct
        {
            const char* name;
            Read read;
        } kStatements[] = {
            {"map", &Parser::readMap},         {"ground", &Parser::readGround},
            {"village", &Parser::readPlaced},  {"spot", &Parser::readPlaced},
            {"shrine", &Parser::readPlaced},   {"position", &Parser::readPlaced},
            {"mission", &Parser::readPlaced},  {"event", &Parser::readMarker},
            {"tutorial", &Parser::readMarker}, {"treasure", &Parser::readTreasure},
            {"board", &Parser::readBoard},
        };
        for (const auto& entry : kStatements)
        {
            if (words[0] == entry.name)
            {
                return (this->*entry.read)(words, lineNo, why);
            }
        }
        why = "unknown statement '" + words[0] + "'";
        return false;
    }

    // Numbers start at 1 because checkSize takes 0 to mean that no map line was given. A later map
    // line replaces the number of an earlier one.
    bool readMap(const Words& words, int, std::string& why)
    {
        long number = 0;
        if (words.size() != 2 || !toNumber(words[1], 9999, number) || number < 1)
        {
            why = "expected 'map N' with N from 1";
            return false;
        }
        _out.number = static_cast<unsigned>(number);
        return true;
    }

    // Adds one letter to the legend: its ground tile, whether it is land, and the desert tile
    // beneath. Without the desert part the desert tile stays 0, which the checks read as missing;
    // this is why a written 0 is refused.
    bool readGround(const Words& words, int, std::string& why)
    {
        long gid = 0;
        long desert = 0;
        const bool sized = words.size() == 4 || (words.size() == 6 && words[4] == "desert");
        if (!sized || words[1].size() != 1 || !toNumber(words[2], kMaxGid, gid) || gid < 1 ||
            (words[3] != "land" && words[3] != "other") ||
            (words.size() == 6 && (!toNumber(words[5], kMaxGid, desert) || desert < 1)))
        {
            why = "expected 'ground LETTER GID land|other [desert GID]' (GIDs 1 to " +
                  std::to_string(kMaxGid) + ")";
            return false;
        }
        const char letter = words[1][0];
        // A row that starts with ';' is skipped as a comment by gridRow, so that letter could not
        // be used reliably. It can get this far only in quotes, since a bare one ends the line in
        // tokenize.
        if (letter == ';' || _out.legend.count(letter))
        {
            why = std::string("ground letter '") + letter + "' unusable or given twice";
            return false;
        }
        // Creates the entry, so it must come after the test for a letter given twice.
        MapGround& ground = _out.legend[letter];
        ground.gid = static_cast<uint32_t>(gid);
        ground.land = words[3] == "land";
        ground.desert = static_cast<uint32_t>(desert);
        return true;
    }

    // village, spot, shrine (2 x 2 unless sized), position and mission (1 x 1 unless sized).
    bool readPlaced(const Words& words, int lineNo, std::string& why)
    {
        const std::string& op = words[0];
        long number = 0;
        if (words.size() < 2 || !toNumber(words[1], 999999, number) || number < 1)
        {
            why = "expected '" + op + " NUMBER at X Y' with a number from 1";
            return false;
        }
        MapBlock area;
        if (!block(words, 2, true, area, why, op == "position" || op == "mission" ? 1 : 2))
        {
            return false;
        }
        if (op == "position")
        {
            _out.positions.push_back({static_cast<unsigned>(number), area, lineNo});
        }
        else if (op == "mission")
        {
            // A mission area is stored as one flag per cell. "mission 7 at 2 3 size 2 2" gives
            // four flags numbered 7, at (2, 3), (3, 3), (2, 4) and (3, 4), each with the line of
            // the statement for later messages.
            for (int y = area.y; y < area.y + area.height; ++y)
            {
                for (int x = area.x; x < area.x + area.width; ++x)
                {
                    MapFlag flag;
                    flag.type = "mission_area";
                    flag.no = static_cast<unsigned>(number);
                    flag.x = x;
                    flag.y = y;
                    flag.line = lineNo;
                    _out.flags.push_back(flag);
                }
            }
        }
        else
        {
            MapObject object;
            // From here on a spot is called "power_spot", in validation messages as well as in the
            // written object type.
            object.type = op == "spot" ? "power_spot" : op;
            object.id = static_cast<unsigned>(number);
            object.block = area;
            object.line = lineNo;
            _out.objects.push_back(object);
        }
        return true;
    }

    // event and tutorial: a numbered flag on one cell.
    bool readMarker(const Words& words, int lineNo, std::string& why)
    {
        const std::string& op = words[0];
        long number = 0;
        if (words.size() < 2 || !toNumber(words[1], 999999, number) || number < 1)
        {
            why = "expected '" + op + " NUMBER at X Y' with a number from 1";
            return false;
        }
        MapFlag flag;
        MapBlock at;
        if (!block(words, 2, false, at, why))
        {
            return false;
        }
        flag.type = op == "event" ? "event_gimmick" : "tutorial";
        flag.no = static_cast<unsigned>(number);
        return addFlag(flag, at, lineNo);
    }

    bool readTreasure(const Words& words, int lineNo, std::string& why)
    {
        long number = 0;
        // The value may be 0, unlike the numbers of the other statements, which start at 1.
        if (words.size() < 3 || (words[1] != "visible" && words[1] != "hidden") ||
            !toNumber(words[2], 999999, number))
        {
            why = "expected 'treasure visible|hidden VALUE at X Y'";
            return false;
        }
        MapFlag flag;
        MapBlock at;
        if (!block(words, 3, false, at, why))
        {
            return false;
        }
        flag.type = "treasure";
        flag.visible = words[1] == "visible";
        flag.value = static_cast<unsigned>(number);
        return addFlag(flag, at, lineNo);
    }

    bool readBoard(const Words& words, int lineNo, std::string& why)
    {
        if (words.size() != 6)
        {
            why = "expected 'board at X Y \"NAME\" \"TEXT\"'";
            return false;
        }
        MapFlag flag;
        MapBlock at;
        // block() refuses words after the position, so it gets a copy that stops before the name
        // and the text.
        const Words place(words.begin(), words.begin() + 4);
        if (!block(place, 1, false, at, why))
        {
            return false;
        }
        // Empty quotes pass the word count as two empty words, so they have to be caught here.
        if (words[4].empty() || words[5].empty())
        {
            why = "a board needs a name and a text";
            return false;
        }
        flag.type = "board";
        flag.name = words[4];
        flag.text = words[5];
        return addFlag(flag, at, lineNo);
    }

    // Completes a flag with its cell and source line and stores a copy. It cannot fail; the true
    // it returns lets the readers end with this call.
    bool addFlag(MapFlag& flag, const MapBlock& at, int lineNo)
    {
        flag.line = lineNo;
        flag.x = at.x;
        flag.y = at.y;
        _out.flags.push_back(flag);
        return true;
    }

    // Both references belong to the caller and must outlive the parser. parseMapSource keeps the
    // parser for a single call only.
    const MapIncludeReader& _include;
    MapDocument& _out;
};

// Makes text fit for an attribute value in double quotes, so a single quote needs no escape. A
// line break is written as a character reference because an XML reader turns a raw one inside an
// attribute into a space.
std::string xmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Encodes layer data as TMX expects it: each GID as four bytes, lowest byte first, then base64
// over the whole run. A single GID 25 becomes the bytes 19 00 00 00 in hex and the text
// "GQAAAA==".
std::string base64(const std::vector<uint32_t>& gids)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    bytes.reserve(gids.size() * 4);
    for (uint32_t gid : gids)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes += static_cast<char>((gid >> shift) & 0xffu);
        }
    }
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const size_t left = bytes.size() - i;
        // The cast to unsigned char comes first because char may be signed, and a byte of 0x80 or
        // more would otherwise spread ones over the upper bits of the chunk.
        uint32_t chunk = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1)
            chunk |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            chunk |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        // With one byte left the last two characters are padding, with two bytes left only the
        // last one is.
        out += left > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

// Every layer is written visible: a tile map builds no layer the file marks hidden, and the field hides the
// data layers itself.
std::string layer(const char* name, int width, int height, const std::vector<uint32_t>& gids)
{
    return std::string("<layer name=\"") + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\">\n<data encoding=\"base64\">" + base64(gids) + "</data>\n</layer>\n";
}

// Writes a block in pixels: cell (3, 4) with size 2 x 2 becomes x 48, y 64, width 32 and height
// 32. Property values are escaped but names are not, so names must be plain XML text, as the
// literals in writeTmx are.
std::string object(const MapBlock& block, const std::vector<std::pair<std::string, std::string>>& properties)
{
    std::string out = "<object x=\"" + std::to_string(block.x * kTile) + "\" y=\"" +
                      std::to_string(block.y * kTile) + "\" width=\"" + std::to_string(block.width * kTile) +
                      "\" height=\"" + std::to_string(block.height * kTile) + "\">\n<properties>\n";
    for (const auto& property : properties)
    {
        out += "<property name=\"" + property.first + "\" value=\"" + xmlEscape(property.second) + "\"/>\n";
    }
    return out + "</properties>\n</object>\n";
}

// The far edge may touch the border: on a map 20 cells wide a block of width 2 fits at x = 18 but
// not at x = 19.
bool inside(const MapBlock& block, int width, int height)
{
    return block.x >= 0 && block.y >= 0 && block.width >= 1 && block.height >= 1 &&
           block.x + block.width <= width && block.y + block.height <= height;
}

} // namespace

// Three kinds of answer: an empty string for a cell without a gimmick, a type name, or null for an
// unknown letter. checkCells refuses the null, which lets writeTmx build a std::string from the
// result without testing.
const char* gimmickTypeForLetter(char letter)
{
    if (letter == '.')
    {
        return "";
    }
    if (const CGimmickRow* row = gimmickrows::findByLetter(letter))
    {
        return row->name;
    }
    for (const WaterLetter& entry : kWaterLetters)
    {
        if (entry.letter == letter)
        {
            return entry.type;
        }
    }
    return nullptr;
}

// Big gimmicks cover 2 x 2 cells. A letter without a row in the gimmick table counts as not big.
bool isBigGimmickLetter(char letter)
{
    const CGimmickRow* row = gimmickrows::findByLetter(letter);
    return row != nullptr && row->big;
}

// Starts from an empty document, so nothing of an earlier map remains in out. After a failure out
// holds what was read before the fault and should not be used.
bool parseMapSource(const std::string& text, const std::string& fileName, const MapIncludeReader& include,
                    MapDocument& out, std::string& error)
{
    out = MapDocument();
    Parser parser(include, out);
    return parser.parse(text, fileName, 0, error);
}

bool loadMapSourceFile(const std::string& path, MapDocument& out, std::string& error,
                       std::vector<std::string>* filesRead)
{
    // Keeps the slash, so "maps/a.map" gives "maps/" and a file name can be appended directly. A
    // path without a slash gives an empty folder, and includes are then looked up in the working
    // directory.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    auto readFile = [&](const std::string& file, std::string& text)
    {
        if (!isRegularFile(file))
        {
            return false;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in)
        {
            return false;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
        // The list is optional. It gets the main source first and then includes in reading order;
        // it is not cleared beforehand, and a source included twice is listed twice.
        if (filesRead)
        {
            filesRead->push_back(file);
        }
        return true;
    };
    std::string text;
    if (!readFile(path, text))
    {
        error = path + ": cannot read";
        return false;
    }
    MapIncludeReader include = [&](const std::string& name, std::string& included)
    {
        // Shared legends sit beside the maps; nothing outside the folder is read.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        {
            return false;
        }
        return readFile(folder + name, included);
    };
    return parseMapSource(text, path, include, out, error);
}

// --- validation ---

namespace
{

// One map being checked; the rules run in order and later ones use what earlier ones found.
struct MapCheck
{
    const MapDocument& map;
    const std::string& fileName;
    std::string& error;
    int width = 0;
    int height = 0;
    // Filled by checkBigGimmicks and read by checkObjects, so those two must keep their order.
    std::vector<bool> occupied; // cells holding a gimmick
    // Cells that carry a treasure flag, gathered by checkFlags for checkTreasureChests.
    std::set<std::pair<int, int>> treasureFlags;

    bool fail(int line, const std::string& why)
    {
        error = located(fileName, line, why);
        return false;
    }
    static std::string cell(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
    // Row-major cell index. It does not test its arguments, so a rule must know that the cell lies
    // on the map before calling it.
    size_t index(int x, int y) const { return static_cast<size_t>(x + y * width); }
};

// Makes sure that both grids have the same number of rows, which lets the following rules use one
// y for both.
bool checkSize(MapCheck& check)
{
    const MapDocument& map = check.map;
    if (map.number == 0)
    {
        return check.fail(0, "no 'map N' line");
    }
    if (check.width == 0 || check.height == 0)
    {
        return check.fail(0, "no ground grid");
    }
    if (map.gimmicks.size() != map.ground.size())
    {
        return check.fail(0, "the gimmick grid has " + std::to_string(map.gimmicks.size()) +
                                 " rows, the ground " + std::to_string(check.height));
    }
    return true;
}

// Compares each row's width in both grids before reading its cells, and checks that each letter is
// known. After this rule a cell on the map can be indexed in either grid, and its ground letter
// can be looked up with at() without throwing.
bool checkCells(MapCheck& check)
{
    const MapDocument& map = check.map;
    for (int y = 0; y < check.height; ++y)
    {
        if (static_cast<int>(map.ground[y].size()) != check.width ||
            static_cast<int>(map.gimmicks[y].size()) != check.width)
        {
            return check.fail(0, "row " + std::to_string(y) + " is not " + std::to_string(check.width) +
                                     " cells wide");
        }
        for (int x = 0; x < check.width; ++x)
        {
            const char ground = map.ground[y][x];
            const char gimmick = map.gimmicks[y][x];
            const std::string at = " at " + MapCheck::cell(x, y);
            const auto kind = map.legend.find(ground);
            if (kind == map.legend.end())
            {
                return check.fail(0, std::string("ground letter '") + ground + "' not in the legend" + at);
            }
            if (!gimmickTypeForLetter(gimmick))
            {
                return check.fail(0, std::string("unknown gimmick letter '") + gimmick + "'" + at);
            }
            if (gimmick != '.' && !kind->second.land)
            {
                return check.fail(0, "a gimmick off the land" + at);
            }
            // Land needs a desert tile in the legend because writeTmx puts one under each land
            // cell.
            if (kind->second.land && kind->second.desert == 0)
            {
                return check.fail(0, "missing desert tile under land" + at);
            }
        }
    }
    return true;
}

// Big gimmicks: each 2 x 2 block of one letter, claimed from its top-left cell in row order.
bool checkBigGimmicks(MapCheck& check)
{
    const MapDocument& map = check.map;
    const int width = check.width;
    const int height = check.height;
    std::vector<bool> claimed(static_cast<size_t>(width * height), false);
    check.occupied.assign(static_cast<size_t>(width * height), false);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const char letter = map.gimmicks[y][x];
            if (letter != '.')
            {
                // Set for small gimmicks and water works too, not just big ones, because an object
                // may not stand on any of them.
                check.occupied[check.index(x, y)] = true;
            }
            // Since cells are visited row by row, a big letter not yet claimed must be the
            // top-left cell of a new block. Two rows of four equal letters thus split into two
            // blocks, at columns 0 and 2.
            if (!isBigGimmickLetter(letter) || claimed[check.index(x, y)])
            {
                continue;
            }
            const std::string at = " at " + MapCheck::cell(x, y);
            if (x + 1 >= width || y + 1 >= height)
            {
                return check.fail(0, "a big gimmick on the last column or row" + at);
            }
            for (int dy = 0; dy < 2; ++dy)
            {
                for (int dx = 0; dx < 2; ++dx)
                {
                    const size_t index = check.index(x + dx, y + dy);
                    // An already claimed cell belongs to a neighbouring block of the same letter.
                    // Without this test two staggered blocks could share a cell.
                    if (map.gimmicks[y + dy][x + dx] != letter || claimed[index])
                    {
                        return check.fail(0, "an incomplete 2 x 2 big gimmick" + at);
                    }
                    claimed[index] = true;
                }
            }
        }
    }
    return true;
}

bool checkObjects(MapCheck& check)
{
    const MapDocument& map = check.map;
    std::set<std::pair<std::string, unsigned>> objectIds;
    std::vector<bool> objectCells(static_cast<size_t>(check.width * check.height), false);
    for (const MapObject& object : map.objects)
    {
        if (!inside(object.block, check.width, check.height))
        {
            return check.fail(object.line, "the " + object.type + " lies outside the map");
        }
        // Ids are unique per type, so village 3 and shrine 3 may both exist. insert() reports
        // false when the pair was already there.
        if (!objectIds.insert({object.type, object.id}).second)
        {
            return check.fail(object.line,
                              "the " + object.type + " " + std::to_string(object.id) + " is placed twice");
        }
        for (int y = object.block.y; y < object.block.y + object.block.height; ++y)
        {
            for (int x = object.block.x; x < object.block.x + object.block.width; ++x)
            {
                const size_t index = check.index(x, y);
                if (objectCells[index])
                {
                    return check.fail(object.line, "objects overlap at " + MapCheck::cell(x, y));
                }
                if (check.occupied[index])
                {
                    return check.fail(object.line, "an object over a gimmick at " + MapCheck::cell(x, y));
                }
                // Objects may stand on ground that is not land, where checkCells does not ask for
                // a desert tile. writeTmx lays one under the object, so the legend must name it.
                if (map.legend.at(map.ground[y][x]).desert == 0)
                {
                    return check.fail(object.line,
                                      "missing desert tile under the object at " + MapCheck::cell(x, y));
                }
                objectCells[index] = true;
            }
        }
    }
    return true;
}

// Positions need only lie on the map; they may overlap each other, objects and gimmicks.
bool checkPositions(MapCheck& check)
{
    for (const MapPosition& position : check.map.positions)
    {
        if (!inside(position.block, check.width, check.height))
        {
            return check.fail(position.line, "the character position lies outside the map");
        }
    }
    return true;
}

bool checkFlags(MapCheck& check)
{
    const MapDocument& map = check.map;
    for (const MapFlag& flag : map.flags)
    {
        // Only the upper edges need a test, because toNumber refuses signs and coordinates are
        // never negative.
        if (flag.x >= check.width || flag.y >= check.height)
        {
            return check.fail(flag.line, "the " + flag.type + " flag lies outside the map");
        }
        if (flag.type == "treasure")
        {
            // Safe to index after the bounds test above and the width test in checkCells. Other
            // flag types may share a cell and are not compared with the gimmick grid.
            if (map.gimmicks[flag.y][flag.x] != kTreasureLetter)
            {
                return check.fail(flag.line, "a treasure flag on a cell without a treasure chest");
            }
            if (!check.treasureFlags.insert({flag.x, flag.y}).second)
            {
                return check.fail(flag.line, "a second treasure flag on one chest");
            }
        }
    }
    return true;
}

// The reverse of the treasure test in checkFlags. Together they give each chest cell exactly one
// flag, so this rule must run after that one has gathered the flags.
bool checkTreasureChests(MapCheck& check)
{
    for (int y = 0; y < check.height; ++y)
    {
        for (int x = 0; x < check.width; ++x)
        {
            if (check.map.gimmicks[y][x] == kTreasureLetter && !check.treasureFlags.count({x, y}))
            {
                return check.fail(0,
                                  "the treasure chest at " + MapCheck::cell(x, y) + " has no treasure flag");
            }
        }
    }
    return true;
}

} // namespace

bool validateMap(const MapDocument& map, const std::string& fileName, std::string& error)
{
    // The order matters: sizes first, then cells, which make the grids fit to index, then the
    // rules that build on them. Checking stops at the first broken rule, so error describes a
    // single fault.
    static bool (*const kRules[])(MapCheck&) = {
        checkSize,      checkCells, checkBigGimmicks,    checkObjects,
        checkPositions, checkFlags, checkTreasureChests,
    };
    MapCheck check{map, fileName, error, map.width(), map.height(), {}, {}};
    for (const auto rule : kRules)
    {
        if (!rule(check))
        {
            return false;
        }
    }
    return true;
}

// --- writing the tile map ---

std::string writeTmx(const MapDocument& map)
{
    const int width = map.width();
    const int height = map.height();
    const size_t cells = static_cast<size_t>(width * height);
    std::vector<uint32_t> ground(cells, 0);
    std::vector<uint32_t> desert(cells, 0);
    std::vector<uint32_t> land(cells, 0);
    std::vector<uint32_t> gimmicks(cells, 0);
    std::vector<bool> claimed(cells, false);
    const std::vector<const char*> flagTypes = flagGimmickTypes();
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const size_t index = static_cast<size_t>(x + y * width);
            // at() would throw for a letter missing from the legend, which checkCells has ruled
            // out for a validated map.
            const MapGround& kind = map.legend.at(map.ground[y][x]);
            const char letter = map.gimmicks[y][x];
            // Springs and bridges replace the ground tile drawn for the cell, while its land flag
            // and desert tile still come from the ground letter.
            ground[index] = letter == 's' ? kSpringGid : letter == 'b' ? kBridgeGid : kind.gid;
            if (kind.land)
            {
                desert[index] = kind.desert;
                // The first GID of the flag tileset is its tile 0, the one marked isLand.
                land[index] = kFlagFirstGid;
            }
            const std::string type = gimmickTypeForLetter(letter);
            if (type.empty() || claimed[index])
            {
                continue;
            }
            if (isBigGimmickLetter(letter))
            {
                // Marks the other three cells so that a big gimmick is written once, at its
                // top-left cell. On a map 10 wide, index 12 marks 13, 22 and 23. checkBigGimmicks
                // guarantees that these cells exist.
                claimed[index + 1] = claimed[index + static_cast<size_t>(width)] =
                    claimed[index + static_cast<size_t>(width) + 1] = true;
            }
            for (uint32_t i = 0; i < flagTypes.size(); ++i)
            {
                if (type == flagTypes[i])
                {
                    // Skips the land tile: the first type gets GID 26, which is tile id 1 in the
                    // flag tileset, matching the ids written below.
                    gimmicks[index] = kFlagFirstGid + 1 + i;
                }
            }
        }
    }
    // Land cells already have their desert tile, so this pass fills in just the other cells under
    // objects. It relies on checkObjects having kept the blocks on the map.
    for (const MapObject& object : map.objects)
    {
        for (int y = object.block.y; y < object.block.y + object.block.height; ++y)
        {
            for (int x = object.block.x; x < object.block.x + object.block.width; ++x)
            {
                const size_t index = static_cast<size_t>(x + y * width);
                if (desert[index] == 0)
                {
                    desert[index] = map.legend.at(map.ground[y][x]).desert;
                }
            }
        }
    }

    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" "
        "width=\"" +
        std::to_string(width) + "\" height=\"" + std::to_string(height) +
        "\" tilewidth=\"16\" tileheight=\"16\">\n";
    out += "<tileset firstgid=\"1\" name=\"mapchip\" tilewidth=\"16\" tileheight=\"16\">\n"
           "<image source=\"mapchip.png\" width=\"128\" height=\"48\"/>\n</tileset>\n";
    out += "<tileset firstgid=\"" + std::to_string(kFlagFirstGid) +
           "\" name=\"flags\" tilewidth=\"16\" tileheight=\"16\">\n"
           "<image source=\"mapchip.png\" width=\"128\" height=\"48\"/>\n"
           "<tile id=\"0\"><properties><property name=\"isLand\" value=\"true\"/></properties></tile>\n";
    // Tile ids are local to the tileset and 0 is the land tile, so type i gets id i + 1, in the
    // same order the GIDs were computed from.
    for (size_t i = 0; i < flagTypes.size(); ++i)
    {
        out += "<tile id=\"" + std::to_string(i + 1) +
               "\"><properties><property name=\"gimmick_type\" value=\"" + flagTypes[i] +
               "\"/></properties></tile>\n";
    }
    out += "</tileset>\n";
    out += layer("地面", width, height, ground);
    out += layer("砂漠", width, height, desert);
    out += layer("土地フラグ", width, height, land);
    out += layer("ギミックフラグ", width, height, gimmicks);

    out += "<objectgroup name=\"オブジェクト\">\n";
    for (const MapObject& object : map.objects)
    {
        // Qualified because the loop variable hides the function of the same name.
        out += tools::object(object.block, {{"id", std::to_string(object.id)}, {"object_type", object.type}});
    }
    out += "</objectgroup>\n<objectgroup name=\"キャラクター位置\">\n";
    for (const MapPosition& position : map.positions)
    {
        out += tools::object(position.block, {{"no", std::to_string(position.no)}});
    }
    out += "</objectgroup>\n<objectgroup name=\"特殊フラグ\">\n";
    for (const MapFlag& flag : map.flags)
    {
        // Flags are held as single cells, so each becomes a 1 x 1 block, 16 x 16 pixels in the
        // file.
        const MapBlock cell{flag.x, flag.y, 1, 1};
        if (flag.type == "treasure")
        {
            out += tools::object(cell, {{"flag_type", flag.type},
                                        {"is_visible", flag.visible ? "true" : "false"},
                                        {"value", std::to_string(flag.value)}});
        }
        else if (flag.type == "board")
        {
            out += tools::object(cell, {{"flag_type", flag.type}, {"name", flag.name}, {"text", flag.text}});
        }
        else
        {
            // Events, tutorials and mission areas need nothing but their number. A new flag type
            // with other fields needs its own branch, or those fields are not written.
            out += tools::object(cell, {{"flag_type", flag.type}, {"no", std::to_string(flag.no)}});
        }
    }
    out += "</objectgroup>\n</map>\n";
    return out;
}

} // namespace tools
