#include "tools/mapbuild/MapSource.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace tools
{

namespace
{

constexpr int kMaxSide = 256;
constexpr int kMaxIncludeDepth = 4;
constexpr uint32_t kMaxGid = 24;
constexpr int kTile = 16;
// The flag tileset follows the 24 tiles of mapchip.png; its tiles carry the properties the reader looks for.
constexpr uint32_t kFlagFirstGid = 25;

struct GimmickLetter
{
    char letter;
    const char* type;
};
const GimmickLetter kGimmickLetters[] = {
    {'.', ""},      {'r', "rock"},      {'R', "big_rock"}, {'i', "ice"},    {'I', "big_ice"},
    {'m', "magma"}, {'M', "big_magma"}, {'t', "treasure"}, {'s', "spring"}, {'b', "bridge"},
};
// Flag tileset: tile 0 is land, tiles 1.. the gimmick types in this order.
const char* const kFlagGimmicks[] = {"rock",      "big_rock", "ice",    "big_ice", "magma",
                                     "big_magma", "treasure", "spring", "bridge"};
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
        words.push_back(word);
    }
    return true;
}

bool toNumber(const std::string& word, long max, long& out)
{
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

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class Parser
{
public:
    Parser(const MapIncludeReader& include, MapDocument& out) : _include(include), _out(out) {}

    bool parse(const std::string& text, const std::string& file, int depth, std::string& error)
    {
        std::istringstream in(text);
        std::string line;
        int lineNo = 0;
        std::vector<std::string>* grid = nullptr;
        int gridStart = 0;
        std::vector<std::string> words;
        while (std::getline(in, line))
        {
            ++lineNo;
            if (!line.empty() && line.back() == '\r')
            {
                line.pop_back();
            }
            if (grid)
            {
                const size_t end = line.find_last_not_of(" \t");
                const std::string row = end == std::string::npos ? std::string() : line.substr(0, end + 1);
                const size_t start = row.find_first_not_of(" \t");
                const std::string trimmed = start == std::string::npos ? std::string() : row.substr(start);
                if (trimmed == "end")
                {
                    grid = nullptr;
                    continue;
                }
                if (trimmed.empty() || trimmed[0] == ';')
                {
                    continue;
                }
                if (grid->size() >= static_cast<size_t>(kMaxSide) ||
                    trimmed.size() > static_cast<size_t>(kMaxSide))
                {
                    error = located(file, lineNo, "grid larger than " + std::to_string(kMaxSide) + " cells");
                    return false;
                }
                grid->push_back(trimmed);
                continue;
            }
            if (!tokenize(line, words))
            {
                error = located(file, lineNo, "unclosed quote");
                return false;
            }
            if (words.empty())
            {
                continue;
            }
            std::string why;
            const std::string& op = words[0];
            if (op == "include")
            {
                if (words.size() != 2)
                {
                    error = located(file, lineNo, "include takes one file name");
                    return false;
                }
                if (depth >= kMaxIncludeDepth)
                {
                    error = located(file, lineNo, "includes nested too deep");
                    return false;
                }
                std::string included;
                if (!_include || !_include(words[1], included))
                {
                    error = located(file, lineNo, "cannot read '" + words[1] + "'");
                    return false;
                }
                if (!parse(included, words[1], depth + 1, error))
                {
                    return false;
                }
                continue;
            }
            if ((op == "ground" || op == "gimmicks") && words.size() == 1)
            {
                grid = op == "ground" ? &_out.ground : &_out.gimmicks;
                if (!grid->empty())
                {
                    error = located(file, lineNo, "second " + op + " grid");
                    return false;
                }
                gridStart = lineNo;
                continue;
            }
            if (!statement(words, lineNo, why))
            {
                error = located(file, lineNo, why);
                return false;
            }
        }
        if (grid)
        {
            error = located(file, gridStart, "grid without 'end'");
            return false;
        }
        return true;
    }

private:
    // "at X Y [size W H]" from words[from]; the rest of the line must be empty unless allowRest.
    bool block(const std::vector<std::string>& words, size_t from, bool sized, MapBlock& out,
               std::string& why, int defaultSide = 1)
    {
        long x = 0;
        long y = 0;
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
        if (words.size() != next)
        {
            why = "unexpected '" + words[next] + "'";
            return false;
        }
        return true;
    }

    bool statement(const std::vector<std::string>& words, int lineNo, std::string& why)
    {
        const std::string& op = words[0];
        long number = 0;
        if (op == "map")
        {
            if (words.size() != 2 || !toNumber(words[1], 9999, number) || number < 1)
            {
                why = "expected 'map N' with N from 1";
                return false;
            }
            _out.number = static_cast<unsigned>(number);
            return true;
        }
        if (op == "ground")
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
            if (letter == ';' || _out.legend.count(letter))
            {
                why = std::string("ground letter '") + letter + "' unusable or given twice";
                return false;
            }
            MapGround& ground = _out.legend[letter];
            ground.gid = static_cast<uint32_t>(gid);
            ground.land = words[3] == "land";
            ground.desert = static_cast<uint32_t>(desert);
            return true;
        }
        if (op == "village" || op == "spot" || op == "shrine" || op == "position" || op == "mission")
        {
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
                object.type = op == "spot" ? "power_spot" : op;
                object.id = static_cast<unsigned>(number);
                object.block = area;
                object.line = lineNo;
                _out.objects.push_back(object);
            }
            return true;
        }
        MapFlag flag;
        flag.line = lineNo;
        MapBlock at;
        if (op == "event" || op == "tutorial")
        {
            if (words.size() < 2 || !toNumber(words[1], 999999, number) || number < 1)
            {
                why = "expected '" + op + " NUMBER at X Y' with a number from 1";
                return false;
            }
            if (!block(words, 2, false, at, why))
            {
                return false;
            }
            flag.type = op == "event" ? "event_gimmick" : "tutorial";
            flag.no = static_cast<unsigned>(number);
        }
        else if (op == "treasure")
        {
            if (words.size() < 3 || (words[1] != "visible" && words[1] != "hidden") ||
                !toNumber(words[2], 999999, number))
            {
                why = "expected 'treasure visible|hidden VALUE at X Y'";
                return false;
            }
            if (!block(words, 3, false, at, why))
            {
                return false;
            }
            flag.type = "treasure";
            flag.visible = words[1] == "visible";
            flag.value = static_cast<unsigned>(number);
        }
        else if (op == "board")
        {
            if (words.size() != 6)
            {
                why = "expected 'board at X Y \"NAME\" \"TEXT\"'";
                return false;
            }
            const std::vector<std::string> place(words.begin(), words.begin() + 4);
            if (!block(place, 1, false, at, why))
            {
                return false;
            }
            if (words[4].empty() || words[5].empty())
            {
                why = "a board needs a name and a text";
                return false;
            }
            flag.type = "board";
            flag.name = words[4];
            flag.text = words[5];
        }
        else
        {
            why = "unknown statement '" + op + "'";
            return false;
        }
        flag.x = at.x;
        flag.y = at.y;
        _out.flags.push_back(flag);
        return true;
    }

    const MapIncludeReader& _include;
    MapDocument& _out;
};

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
        uint32_t chunk = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1)
            chunk |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            chunk |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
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

bool inside(const MapBlock& block, int width, int height)
{
    return block.x >= 0 && block.y >= 0 && block.width >= 1 && block.height >= 1 &&
           block.x + block.width <= width && block.y + block.height <= height;
}

} // namespace

const char* gimmickTypeForLetter(char letter)
{
    for (const GimmickLetter& entry : kGimmickLetters)
    {
        if (entry.letter == letter)
        {
            return entry.type;
        }
    }
    return nullptr;
}

bool isBigGimmickLetter(char letter)
{
    return letter == 'R' || letter == 'I' || letter == 'M';
}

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

bool validateMap(const MapDocument& map, const std::string& fileName, std::string& error)
{
    auto fail = [&](int line, const std::string& why)
    {
        error = located(fileName, line, why);
        return false;
    };
    const int width = map.width();
    const int height = map.height();
    if (map.number == 0)
    {
        return fail(0, "no 'map N' line");
    }
    if (width == 0 || height == 0)
    {
        return fail(0, "no ground grid");
    }
    if (map.gimmicks.size() != map.ground.size())
    {
        return fail(0, "the gimmick grid has " + std::to_string(map.gimmicks.size()) + " rows, the ground " +
                           std::to_string(height));
    }
    for (int y = 0; y < height; ++y)
    {
        if (static_cast<int>(map.ground[y].size()) != width ||
            static_cast<int>(map.gimmicks[y].size()) != width)
        {
            return fail(0, "row " + std::to_string(y) + " is not " + std::to_string(width) + " cells wide");
        }
        for (int x = 0; x < width; ++x)
        {
            const char ground = map.ground[y][x];
            const char gimmick = map.gimmicks[y][x];
            const std::string at = " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            const auto kind = map.legend.find(ground);
            if (kind == map.legend.end())
            {
                return fail(0, std::string("ground letter '") + ground + "' not in the legend" + at);
            }
            if (!gimmickTypeForLetter(gimmick))
            {
                return fail(0, std::string("unknown gimmick letter '") + gimmick + "'" + at);
            }
            if (gimmick != '.' && !kind->second.land)
            {
                return fail(0, "a gimmick off the land" + at);
            }
            if (kind->second.land && kind->second.desert == 0)
            {
                return fail(0, "missing desert tile under land" + at);
            }
        }
    }

    // Big gimmicks: each 2 x 2 block of one letter, claimed from its top-left cell in row order.
    std::vector<bool> claimed(static_cast<size_t>(width * height), false);
    std::vector<bool> occupied(static_cast<size_t>(width * height), false);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const char letter = map.gimmicks[y][x];
            if (letter != '.')
            {
                occupied[static_cast<size_t>(x + y * width)] = true;
            }
            if (!isBigGimmickLetter(letter) || claimed[static_cast<size_t>(x + y * width)])
            {
                continue;
            }
            const std::string at = " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            if (x + 1 >= width || y + 1 >= height)
            {
                return fail(0, "a big gimmick on the last column or row" + at);
            }
            for (int dy = 0; dy < 2; ++dy)
            {
                for (int dx = 0; dx < 2; ++dx)
                {
                    const size_t index = static_cast<size_t>(x + dx + (y + dy) * width);
                    if (map.gimmicks[y + dy][x + dx] != letter || claimed[index])
                    {
                        return fail(0, "an incomplete 2 x 2 big gimmick" + at);
                    }
                    claimed[index] = true;
                }
            }
        }
    }

    std::set<std::pair<std::string, unsigned>> objectIds;
    std::vector<bool> objectCells(static_cast<size_t>(width * height), false);
    for (const MapObject& object : map.objects)
    {
        if (!inside(object.block, width, height))
        {
            return fail(object.line, "the " + object.type + " lies outside the map");
        }
        if (!objectIds.insert({object.type, object.id}).second)
        {
            return fail(object.line,
                        "the " + object.type + " " + std::to_string(object.id) + " is placed twice");
        }
        for (int y = object.block.y; y < object.block.y + object.block.height; ++y)
        {
            for (int x = object.block.x; x < object.block.x + object.block.width; ++x)
            {
                const size_t index = static_cast<size_t>(x + y * width);
                if (objectCells[index])
                {
                    return fail(object.line,
                                "objects overlap at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
                }
                if (occupied[index])
                {
                    return fail(object.line, "an object over a gimmick at (" + std::to_string(x) + ", " +
                                                 std::to_string(y) + ")");
                }
                if (map.legend.at(map.ground[y][x]).desert == 0)
                {
                    return fail(object.line, "missing desert tile under the object at (" + std::to_string(x) +
                                                 ", " + std::to_string(y) + ")");
                }
                objectCells[index] = true;
            }
        }
    }
    for (const MapPosition& position : map.positions)
    {
        if (!inside(position.block, width, height))
        {
            return fail(position.line, "the character position lies outside the map");
        }
    }
    std::set<std::pair<int, int>> treasureFlags;
    for (const MapFlag& flag : map.flags)
    {
        if (flag.x >= width || flag.y >= height)
        {
            return fail(flag.line, "the " + flag.type + " flag lies outside the map");
        }
        if (flag.type == "treasure")
        {
            if (map.gimmicks[flag.y][flag.x] != 't')
            {
                return fail(flag.line, "a treasure flag on a cell without a treasure chest");
            }
            if (!treasureFlags.insert({flag.x, flag.y}).second)
            {
                return fail(flag.line, "a second treasure flag on one chest");
            }
        }
    }
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (map.gimmicks[y][x] == 't' && !treasureFlags.count({x, y}))
            {
                return fail(0, "the treasure chest at (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") has no treasure flag");
            }
        }
    }
    return true;
}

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
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const size_t index = static_cast<size_t>(x + y * width);
            const MapGround& kind = map.legend.at(map.ground[y][x]);
            const char letter = map.gimmicks[y][x];
            ground[index] = letter == 's' ? kSpringGid : letter == 'b' ? kBridgeGid : kind.gid;
            if (kind.land)
            {
                desert[index] = kind.desert;
                land[index] = kFlagFirstGid;
            }
            const std::string type = gimmickTypeForLetter(letter);
            if (type.empty() || claimed[index])
            {
                continue;
            }
            if (isBigGimmickLetter(letter))
            {
                claimed[index + 1] = claimed[index + static_cast<size_t>(width)] =
                    claimed[index + static_cast<size_t>(width) + 1] = true;
            }
            for (uint32_t i = 0; i < sizeof(kFlagGimmicks) / sizeof(kFlagGimmicks[0]); ++i)
            {
                if (type == kFlagGimmicks[i])
                {
                    gimmicks[index] = kFlagFirstGid + 1 + i;
                }
            }
        }
    }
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
    for (size_t i = 0; i < sizeof(kFlagGimmicks) / sizeof(kFlagGimmicks[0]); ++i)
    {
        out += "<tile id=\"" + std::to_string(i + 1) +
               "\"><properties><property name=\"gimmick_type\" value=\"" + kFlagGimmicks[i] +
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
            out += tools::object(cell, {{"flag_type", flag.type}, {"no", std::to_string(flag.no)}});
        }
    }
    out += "</objectgroup>\n</map>\n";
    return out;
}

} // namespace tools
