/*
 * Packs glyph bitmaps into page textures and records where each letter landed. For a FreeType
 * font, prepareLetterDefinitions draws unseen letters into one CPU buffer at a moving pen
 * position, and uploadRows copies the touched rows to the current page's texture. When a page is
 * full, its rows are uploaded before addPage clears the buffer for the next one. With any other
 * font there is no buffer, and the atlas is filled from outside through addLetterDefinition and
 * addTexture.
 */
#include "engine/text/FontAtlas.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/text/FontFreeType.h"

#include <algorithm>
#include <cstring>

namespace engine
{

FontAtlas::FontAtlas(Font& font) : _font(&font)
{
    _font->retain();
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    // Other fonts stop here with no page or buffer, which is why prepareLetterDefinitions returns
    // false for them.
    if (!_fontFreeType)
        return;

    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    _letterPadding = _fontFreeType->isDistanceFieldEnabled() ? 2.f * FontFreeType::DistanceMapSpread : 0.f;
    _currentPageDataSize = kPageWidth * kPageHeight;
    const float outline = _fontFreeType->getOutlineSize();
    if (outline > 0)
    {
        // An outline widens the line on both sides and needs two bytes per pixel: an outline of 2
        // adds 4 to the line height, and the buffer grows from 262144 to 524288 bytes. This has to
        // be settled before the allocation below.
        _commonLineHeight += 2 * outline;
        _currentPageDataSize *= 2;
        _bytesPerPixel = 2;
    }
    _currentPageData = new unsigned char[_currentPageDataSize];
    if (!addPage())
        log("FontAtlas: could not create the first page of a TrueType atlas");
}

FontAtlas::~FontAtlas()
{
    _font->release();
    for (auto& entry : _atlasTextures)
        entry.second->release();
    _atlasTextures.clear();
    delete[] _currentPageData;
}

bool FontAtlas::addPage()
{
    // The buffer is shared by all pages in turn, so the previous page's pixels must be wiped
    // first.
    std::memset(_currentPageData, 0, _currentPageDataSize);
    auto* texture = new Texture2D();
    if (_antialiasEnabled)
        texture->setAntiAliasTexParameters();
    else
        texture->setAliasTexParameters();
    const auto format = _bytesPerPixel == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    const bool ok = texture->initWithData(_currentPageData, _currentPageDataSize, format, kPageWidth, kPageHeight,
                                          Size(kPageWidth, kPageHeight));
    addTexture(texture, _currentPage);
    // addTexture took its own reference, so dropping the creation reference leaves the atlas as
    // holder.
    texture->release();
    return ok;
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition)
{
    _fontLetterDefinitions[letterDefinition.letter] = letterDefinition;
}

// True means only that the letter has been recorded. A letter without a usable glyph is recorded
// too, so callers must also look at validDefinition.
bool FontAtlas::getLetterDefinitionForChar(char16_t letter, FontLetterDefinition& outDefinition) const
{
    auto found = _fontLetterDefinitions.find(static_cast<unsigned short>(letter));
    if (found == _fontLetterDefinitions.end())
    {
        outDefinition.validDefinition = false;
        return false;
    }
    outDefinition = found->second;
    return true;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    if (!texture)
        return;
    // Retaining before releasing the old entry keeps the texture alive when the same one is set
    // again in its slot.
    texture->retain();
    auto found = _atlasTextures.find(slot);
    if (found != _atlasTextures.end())
        found->second->release();
    _atlasTextures[slot] = texture;
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    auto found = _atlasTextures.find(slot);
    return found == _atlasTextures.end() ? nullptr : found->second;
}

void FontAtlas::uploadRows(int fromRow, int rowCount)
{
    // Clamps the range to the page: rows 500 to 540 become 500 to 512, so rowCount drops from 40
    // to 12.
    fromRow = std::max(0, std::min(fromRow, kPageHeight));
    rowCount = std::min(rowCount, kPageHeight - fromRow);
    Texture2D* page = getTexture(_currentPage);
    if (!page || rowCount <= 0)
        return;
    page->updateWithData(_currentPageData + static_cast<size_t>(fromRow) * kPageWidth * _bytesPerPixel, 0, fromRow,
                         kPageWidth, rowCount);
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String)
{
    if (!_fontFreeType)
        return false;
    if (utf16String.empty())
        return true;

    const float offsetAdjust = _letterPadding / 2;
    const float scale = Director::getInstance()->getContentScaleFactor();
    const int bottomHeight = static_cast<int>(_commonLineHeight - _fontAscender);
    // Upload starts at the top of the row the pen is in, since new letters may continue a row
    // begun by an earlier call.
    int startRow = static_cast<int>(_currentPageOrigY);
    int touchedBottom = 0;
    bool anyNew = false;

    for (char16_t letter : utf16String)
    {
        // Letters without a glyph are stored as well, so they are not looked up in the font again.
        if (_fontLetterDefinitions.count(letter))
            continue;
        anyNew = true;

        FontLetterDefinition def;
        def.letter = letter;
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int advance = 0;
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(letter, bitmapWidth, bitmapHeight, rect, advance);
        def.xAdvance = advance;

        if (bitmap)
        {
            def.validDefinition = true;
            def.width = rect.size.width + _letterPadding;
            def.height = rect.size.height + _letterPadding;
            def.offsetX = rect.origin.x + offsetAdjust;
            def.offsetY = _fontAscender + rect.origin.y - offsetAdjust;
            // Space left in the line below the glyph. With line height 26, ascender 20, no
            // padding, origin y -15 and height 18, offsetY is 5 and clipBottom is 6 - (18 - 15) =
            // 3.
            def.clipBottom = static_cast<int>(bottomHeight - (def.height + rect.origin.y + offsetAdjust));

            // A glyph may be taller than the line (outline, distance field): the row must hold the glyph too.
            const float rowHeight = std::max(_commonLineHeight, def.height);
            if (_currentPageOrigX + def.width > kPageWidth)
            {
                _currentPageOrigY += _commonLineHeight;
                _currentPageOrigX = 0;
            }
            // The check for a pen below row 0 keeps a glyph taller than a page from opening yet
            // another page when the current one is still at its top.
            if (_currentPageOrigY + rowHeight >= kPageHeight && _currentPageOrigY > 0)
            {
                // Must come before the page number changes and addPage clears the buffer, because
                // uploadRows reads both.
                uploadRows(startRow, kPageHeight - startRow);
                startRow = 0;
                touchedBottom = 0;
                _currentPageOrigY = 0;
                _currentPageOrigX = 0;
                ++_currentPage;
                addPage();
            }

            _fontFreeType->renderCharAt(_currentPageData, static_cast<int>(_currentPageOrigX),
                                        static_cast<int>(_currentPageOrigY), bitmap, bitmapWidth, bitmapHeight);

            touchedBottom = std::max(touchedBottom, static_cast<int>(_currentPageOrigY + def.height));
            def.U = _currentPageOrigX;
            def.V = _currentPageOrigY;
            def.textureID = _currentPage;
            // Leaves one empty pixel between neighbouring glyphs.
            _currentPageOrigX += def.width + 1;

            // Only the stored rectangle is divided by the content scale, and only after the pen
            // has moved, because the pen works in page pixels. At scale 2, a glyph at x 100 is
            // stored with U 50.
            def.U /= scale;
            def.V /= scale;
            def.width /= scale;
            def.height /= scale;
        }
        else
        {
            // A letter with an advance but no bitmap, such as a space, still counts as valid for
            // layout.
            def.validDefinition = advance != 0;
            _currentPageOrigX += 1;
        }
        _fontLetterDefinitions[letter] = def;
    }

    if (anyNew)
    {
        // Covers a full line or the lowest glyph drawn, whichever reaches further: pen row 60 with
        // line height 30 and a glyph 36 high gives 96, not 90.
        const int bottom = std::max(static_cast<int>(_currentPageOrigY + _commonLineHeight), touchedBottom);
        uploadRows(startRow, bottom - startRow);
    }
    return true;
}

} // namespace engine
