/*
 * Builds a bitmap font from an image cut into a grid of equal cells. Two of the factories load the
 * image, one by way of a property list, and hand over to the third, which refuses a null texture
 * or empty cells. createFontAtlas relies on those checks when it divides the image size by the
 * cell size and gives one letter to each whole cell. The font treats cell sizes as points, so the
 * pixel sizes in a property list are divided by the content scale factor first.
 */
#include "engine/text/FontCharMap.h"

#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/text/FontAtlas.h"

#include <algorithm>
#include <climits>
#include <new>

namespace engine
{
namespace
{

// A missing key reads as 0. For a cell size that makes create refuse the font; for the first
// character it starts the codes at 0.
int intOf(const ValueMap& dict, const char* key)
{
    auto found = dict.find(key);
    return found != dict.end() ? found->second.asInt() : 0;
}

// Pixels to points, truncated; a negative or empty size gives 0 (refused later) rather than wrapping round.
int cellSize(int pixels, float scale)
{
    // 33 pixels at scale 2 make 16.5 points and so 16; 1 pixel makes 0.5 and so 0. The upper bound
    // keeps the cast within int's range, and a NaN fails the comparison and gives 0 too.
    const float points = static_cast<float>(pixels) / scale;
    return points >= 1.0f && points < 2147483520.0f ? static_cast<int>(points) : 0;
}

Texture2D* loadTexture(const std::string& path)
{
    TextureCache* textures = Director::getInstance()->getTextureCache();
    return textures != nullptr ? textures->addImage(path) : nullptr;
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    // With a list at "fonts/digits.plist" that names "digits.png", the image loaded is
    // "fonts/digits.png".
    const size_t slash = path.find_last_of('/');
    const std::string folder = (slash != std::string::npos ? path.substr(0, slash) : path) + "/";

    const ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(path);
    auto found = dict.find("textureFilename");
    const std::string image = folder + (found != dict.end() ? found->second.asString() : std::string());

    const float scale = Director::getInstance()->getContentScaleFactor();
    const int width = cellSize(intOf(dict, "itemWidth"), scale);
    const int height = cellSize(intOf(dict, "itemHeight"), scale);
    const int first = intOf(dict, "firstChar");

    Texture2D* texture = loadTexture(image);
    if (texture == nullptr)
    {
        log("FontCharMap: cannot load the image of '%s'", plistFile.c_str());
        return nullptr;
    }
    return create(texture, width, height, first);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap)
{
    Texture2D* texture = loadTexture(charMapFile);
    if (texture == nullptr)
    {
        log("FontCharMap: cannot load the image '%s'", charMapFile.c_str());
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

// The font comes back autoreleased, so a caller that keeps it must retain it.
FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // Empty cells would divide the image by zero when the atlas is made.
    if (texture == nullptr || itemWidth <= 0 || itemHeight <= 0)
    {
        log("FontCharMap: no texture or an empty cell size %d x %d", itemWidth, itemHeight);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font != nullptr)
        font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight)
{
}

FontCharMap::~FontCharMap() = default;

int* FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0)
        return nullptr;
    // The trailing () zeroes the array; the caller frees it with delete[].
    return new (std::nothrow) int[static_cast<size_t>(outNumLetters)]();
}

FontAtlas* FontCharMap::createFontAtlas()
{
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (atlas == nullptr)
        return nullptr;

    const Size size = _texture->getContentSize();
    // Truncation leaves out partial cells: an image 100 wide with cells of 16 gives 6 columns. An
    // image smaller than one cell gives an atlas without letters.
    const int rows = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    const int columns = static_cast<int>(size.width / static_cast<float>(_itemWidth));
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));

    FontLetterDefinition def;
    def.offsetX = 0.0f;
    def.offsetY = 0.0f;
    def.textureID = 0;
    def.validDefinition = true;
    def.width = static_cast<float>(_itemWidth);
    def.height = static_cast<float>(_itemHeight);
    // A cell as wide as int allows, times the scale factor, can pass int's range.
    const float advance = static_cast<float>(_itemWidth) * Director::getInstance()->getContentScaleFactor();
    def.xAdvance = !(advance < 2147483520.0f) ? INT_MAX : static_cast<int>(std::max(advance, -2147483520.0f));

    // Codes are 16-bit: the start keeps its low 16 bits and counting wraps from 65535 to 0. With a
    // start of 48 and 10 columns, the cell in row 1, column 2 gets 48 + 12 = 60.
    unsigned short code = static_cast<unsigned short>(_mapStartChar);
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            def.letter = code;
            def.U = static_cast<float>(_itemWidth * column);
            def.V = static_cast<float>(_itemHeight * row);
            atlas->addLetterDefinition(def);
            ++code;
        }
    }
    // Page 0 is the textureID that was written into each definition above.
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace engine
