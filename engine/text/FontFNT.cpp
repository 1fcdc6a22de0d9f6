/*
 * Reads BMFont files, text or binary, and turns them into font atlases. A BMFontConfiguration
 * parses the bytes into character definitions, kerning pairs, padding, line height and the name of
 * the page image; parsed files are kept in a process-wide cache until it is purged. FontFNT holds
 * one configuration, checks at creation that the page image loads, answers kerning queries from it
 * and copies its definitions into an atlas. The cache and each font hold their own reference, so
 * purging the cache leaves living fonts intact.
 */
#include "engine/text/FontFNT.h"

#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/text/FontAtlas.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace engine
{

namespace
{
// Returns the pointer itself by reference, so that the purge can set it back to null and the next
// lookup can build a new map.
std::map<std::string, BMFontConfiguration*>*& configurationCache()
{
    static std::map<std::string, BMFontConfiguration*>* cache = nullptr;
    return cache;
}

// The text from `key` up to the next space (or the end of the line); empty when the key is absent.
std::string valueText(const std::string& line, const char* key)
{
    // The key stays in the result ("width=12"), which is why the sscanf formats repeat it. The
    // first match in the line counts, and a value that contains a space is cut at it.
    const size_t start = line.find(key);
    if (start == std::string::npos)
        return std::string();
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool startsWith(const std::string& line, const char* prefix)
{
    // A line shorter than the prefix compares as unequal, so no length check is needed.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// Little-endian: the bytes 41 01 00 00 (hex) give 0x141 = 321. Each byte is widened before its
// shift so that the top one cannot land in the sign bit of an int.
uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t readU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Packs a pair into one key, 16 bits for each character: 65 and 86 give 65 * 65536 + 86 = 4259926.
// Storing and looking up must both go through this packing, or pairs are not found.
uint32_t kerningKey(uint32_t first, uint32_t second)
{
    return (first << 16) | (second & 0xFFFF);
}
} // namespace

// The key is the name as passed, not the resolved path, so two spellings of one file are parsed
// twice. A failure is not cached and the file is tried again on the next call.
BMFontConfiguration* BMFontConfiguration::getCachedConfiguration(const std::string& fntFile)
{
    auto*& cache = configurationCache();
    if (!cache)
        cache = new std::map<std::string, BMFontConfiguration*>();
    auto found = cache->find(fntFile);
    if (found != cache->end())
        return found->second;
    BMFontConfiguration* configuration = create(fntFile);
    if (configuration)
    {
        // This reference belongs to the cache; the one from create is autoreleased and goes away
        // by itself.
        configuration->retain();
        (*cache)[fntFile] = configuration;
    }
    return configuration;
}

void BMFontConfiguration::purgeCachedConfigurations()
{
    auto*& cache = configurationCache();
    if (!cache)
        return;
    for (auto& entry : *cache)
        entry.second->release();
    delete cache;
    cache = nullptr;
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fntFile);
    const Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull())
    {
        log("BMFontConfiguration: cannot read '%s'", fntFile.c_str());
        return nullptr;
    }
    // The page image lies beside the file found, wherever in the search paths that is.
    return createWithData(data.getBytes(), static_cast<size_t>(data.getSize()), fullPath);
}

// `new` starts with one reference: a failed parse gives it back at once, a good one leaves it to
// the autorelease pool. The bytes need to live only for the duration of the call.
BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* bytes, size_t size,
                                                         const std::string& fntFile)
{
    auto* configuration = new BMFontConfiguration();
    if (!configuration->parse(bytes, size, fntFile))
    {
        log("BMFontConfiguration: '%s' holds no characters", fntFile.c_str());
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

// True means that there was something to parse, not that characters were found: a file without any
// still yields a configuration, and FontFNT::createFontAtlas turns it down. Only missing or empty
// input, or text that begins with a zero byte, gives false.
bool BMFontConfiguration::parse(const unsigned char* bytes, size_t size, const std::string& fntFile)
{
    if (!bytes || size == 0)
        return false;
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0)
        return parseBinary(bytes, size, fntFile);
    // Text stops at the first zero byte, as a C string would.
    const size_t length = strnlen(reinterpret_cast<const char*>(bytes), size);
    if (length == 0)
        return false;
    // addDefinition writes through this pointer, so the set must exist before the first character
    // is parsed.
    _characterSet.reset(new std::set<unsigned int>());
    parseText(std::string(reinterpret_cast<const char*>(bytes), length), fntFile);
    return true;
}

// The pointer leads into the vector of definitions, so it must not be kept across anything that
// adds one.
const BMFontDef* BMFontConfiguration::getFontDefinition(uint32_t charID) const
{
    auto found = _fontDefIndex.find(charID);
    return found == _fontDefIndex.end() ? nullptr : &_fontDefs[found->second];
}

int BMFontConfiguration::getKerningAmount(uint32_t key) const
{
    auto found = _kerning.find(key);
    return found == _kerning.end() ? 0 : found->second;
}

void BMFontConfiguration::addDefinition(const BMFontDef& def)
{
    // A repeated character id overwrites the earlier definition in its old place, so the list
    // keeps one entry per id and the order of first appearance.
    auto found = _fontDefIndex.find(def.charID);
    if (found != _fontDefIndex.end())
    {
        _fontDefs[found->second] = def;
    }
    else
    {
        _fontDefIndex[def.charID] = _fontDefs.size();
        _fontDefs.push_back(def);
    }
    _characterSet->insert(def.charID);
}

void BMFontConfiguration::parseText(const std::string& text, const std::string& fntFile)
{
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        // A carriage return before the newline stays at the end of the line; the number formats
        // stop reading in front of it.
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        // The order of these tests matters: a "chars count=" line also begins with "char", so it
        // has to be caught by its own empty branch first, or it would be stored as a character
        // with id 0.
        if (startsWith(line, "info face"))
        {
            // The file lists the sides as top, right, bottom, left: "padding=1,2,3,4" sets right
            // to 2 and left to 4.
            const std::string value = valueText(line, "padding=");
            std::sscanf(value.c_str(), "padding=%d,%d,%d,%d", &_padding.top, &_padding.right, &_padding.bottom,
                        &_padding.left);
        }
        else if (startsWith(line, "common lineHeight"))
        {
            const std::string value = valueText(line, "lineHeight=");
            std::sscanf(value.c_str(), "lineHeight=%d", &_commonHeight);
        }
        else if (startsWith(line, "page id"))
        {
            // The name is taken between quotes because it may contain spaces. Without a closing
            // quote the previous name stays, and with several page lines the last one wins.
            const size_t open = line.find('"');
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos)
                _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(
                    line.substr(open + 1, close - open - 1), fntFile);
        }
        else if (startsWith(line, "chars c"))
        {
        }
        else if (startsWith(line, "char"))
        {
            parseCharacterDefinition(line);
        }
        else if (startsWith(line, "kerning first"))
        {
            parseKerningEntry(line);
        }
    }
}

void BMFontConfiguration::parseCharacterDefinition(const std::string& line)
{
    // A field missing from the line gives an empty string, on which sscanf matches nothing, so the
    // zero set here or in BMFontDef remains.
    BMFontDef def;
    float x = 0, y = 0, width = 0, height = 0;
    std::sscanf(valueText(line, "id=").c_str(), "id=%u", &def.charID);
    std::sscanf(valueText(line, "x=").c_str(), "x=%f", &x);
    std::sscanf(valueText(line, "y=").c_str(), "y=%f", &y);
    std::sscanf(valueText(line, "width=").c_str(), "width=%f", &width);
    std::sscanf(valueText(line, "height=").c_str(), "height=%f", &height);
    std::sscanf(valueText(line, "xoffset=").c_str(), "xoffset=%hd", &def.xOffset);
    std::sscanf(valueText(line, "yoffset=").c_str(), "yoffset=%hd", &def.yOffset);
    std::sscanf(valueText(line, "xadvance=").c_str(), "xadvance=%hd", &def.xAdvance);
    def.rect = Rect(x, y, width, height);
    addDefinition(def);
}

void BMFontConfiguration::parseKerningEntry(const std::string& line)
{
    int first = 0, second = 0, amount = 0;
    std::sscanf(valueText(line, "first=").c_str(), "first=%d", &first);
    std::sscanf(valueText(line, "second=").c_str(), "second=%d", &second);
    std::sscanf(valueText(line, "amount=").c_str(), "amount=%d", &amount);
    _kerning[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
}

// Walks the blocks that follow the 4-byte file header, each made of a type byte, a 4-byte length
// and its data. It returns true even for a file that breaks off; the definitions read up to there
// are kept.
bool BMFontConfiguration::parseBinary(const unsigned char* bytes, size_t size, const std::string& fntFile)
{
    _characterSet.reset(new std::set<unsigned int>());
    size_t remains = size;
    if (remains < 4)
        return true;
    const unsigned char* p = bytes + 4;
    remains -= 4;
    while (remains > 0)
    {
        // A block whose header or data do not fit the file ends the parse with what was read so far.
        if (remains < 5)
        {
            log("BMFontConfiguration: '%s' ends inside a block header", fntFile.c_str());
            break;
        }
        const unsigned char type = p[0];
        const uint32_t blockSize = readU32(p + 1);
        p += 5;
        remains -= 5;
        // Compared with what is left rather than by adding to the pointer, so a huge length cannot
        // overflow. Past this check the cases only have to compare their reads with blockSize.
        if (blockSize > remains)
        {
            log("BMFontConfiguration: a block of '%s' is larger than the file", fntFile.c_str());
            break;
        }
        const unsigned char* data = p;
        switch (type)
        {
        // Padding sits at bytes 7 to 10 of the info block, in the order top, right, bottom, left.
        case 1:
            if (blockSize >= 11)
            {
                _padding.top = data[7];
                _padding.right = data[8];
                _padding.bottom = data[9];
                _padding.left = data[10];
            }
            break;
        case 2:
            if (blockSize >= 2)
                _commonHeight = readU16(data);
            break;
        case 3:
        {
            // The block holds zero-terminated page names; stopping at the first zero takes the
            // first page only.
            const size_t length = strnlen(reinterpret_cast<const char*>(data), blockSize);
            _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(
                std::string(reinterpret_cast<const char*>(data), length), fntFile);
            break;
        }
        // Records are 20 bytes long and the last two of each are not read. The division drops an
        // incomplete one: a block of 50 bytes gives 2 characters.
        case 4:
            for (uint32_t i = 0; i < blockSize / 20; ++i)
            {
                const unsigned char* r = data + i * 20;
                BMFontDef def;
                def.charID = readU32(r);
                def.rect = Rect(readU16(r + 4), readU16(r + 6), readU16(r + 8), readU16(r + 10));
                // The cast brings back the sign: 0xFFFE becomes -2.
                def.xOffset = static_cast<short>(readU16(r + 12));
                def.yOffset = static_cast<short>(readU16(r + 14));
                def.xAdvance = static_cast<short>(readU16(r + 16));
                addDefinition(def);
            }
            break;
        // Records of 10 bytes: two 32-bit character ids, then a signed 16-bit amount.
        case 5:
            for (uint32_t i = 0; i < blockSize / 10; ++i)
            {
                const unsigned char* r = data + i * 10;
                _kerning[kerningKey(readU32(r), readU32(r + 4))] = static_cast<short>(readU16(r + 8));
            }
            break;
        default:
            break;
        }
        p += blockSize;
        remains -= blockSize;
    }
    return true;
}

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* configuration = BMFontConfiguration::getCachedConfiguration(fntFilePath);
    if (!configuration)
        return nullptr;
    // Loading the image here lets a missing page fail the creation of the font rather than that of
    // its atlas.
    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (!textures || !textures->addImage(configuration->getAtlasName()))
    {
        log("FontFNT: cannot load the image of '%s'", fntFilePath.c_str());
        return nullptr;
    }
    auto* font = new FontFNT(configuration, imageOffset);
    font->autorelease();
    return font;
}

void FontFNT::purgeCachedData()
{
    BMFontConfiguration::purgeCachedConfigurations();
}

// The offset is given in pixels and divided once here, so that it can be added to texture
// positions that are already divided by the scale.
FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration),
      _imageOffset(imageOffset / Director::getInstance()->getContentScaleFactor())
{
    // Keeps the configuration alive after purgeCachedData has dropped the cache's reference; the
    // destructor gives this one back.
    _configuration->retain();
}

FontFNT::~FontFNT()
{
    _configuration->release();
}

int FontFNT::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const
{
    return _configuration->getKerningAmount(kerningKey(firstChar, secondChar));
}

int* FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0)
        return nullptr;
    int* sizes = new int[outNumLetters]();
    kerningsInto(text, sizes);
    return sizes;
}

void FontFNT::fillHorizontalKerningForTextUTF16(const std::u16string& text, std::vector<int>& out) const
{
    out.assign(text.size(), 0);
    kerningsInto(text, out.data());
}

// sizes[c] is the adjustment between letters c-1 and c, so entry 0 is left as the caller zeroed
// it. The array must hold text.size() entries.
void FontFNT::kerningsInto(const std::u16string& text, int* sizes) const
{
    for (size_t c = 1; c < text.size(); ++c)
        sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
}

FontAtlas* FontFNT::createFontAtlas()
{
    // The atlas is created before the checks, so each failing path has to release it.
    auto* atlas = new FontAtlas(*this);
    const auto* characterSet = _configuration->getCharacterSet();
    if (_configuration->getFontDefinitions().empty() || !characterSet || characterSet->empty() ||
        _configuration->getCommonHeight() == 0)
    {
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));
    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const BMFontDef& fontDef : _configuration->getFontDefinitions())
    {
        FontLetterDefinition def;
        // Letters in the atlas are 16-bit, so only the low half of the id is kept.
        def.letter = static_cast<unsigned short>(fontDef.charID & 0xFFFF);
        def.offsetX = fontDef.xOffset;
        def.offsetY = fontDef.yOffset;
        // Places and sizes in the image are divided by the scale, while offsets and advance pass
        // on in the file's units. At scale 2, x = 64 with an image offset of 8 gives 32 + 4 = 36.
        def.U = fontDef.rect.origin.x / scale + _imageOffset.x;
        def.V = fontDef.rect.origin.y / scale + _imageOffset.y;
        def.width = fontDef.rect.size.width / scale;
        def.height = fontDef.rect.size.height / scale;
        def.textureID = 0;
        def.validDefinition = true;
        def.xAdvance = fontDef.xAdvance;
        atlas->addLetterDefinition(def);
    }
    TextureCache* textures = Director::getInstance()->getTextureCache();
    Texture2D* texture = textures ? textures->addImage(_configuration->getAtlasName()) : nullptr;
    if (!texture)
    {
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

} // namespace engine
