/*
 * Declares the atlas and the record it keeps for each letter. Lookups go from a UTF-16 unit to a
 * FontLetterDefinition, whose textureID is the slot to pass to getTexture. The pen position, page
 * number and pixel buffer carry over between calls to prepareLetterDefinitions, so later text
 * continues where earlier text stopped.
 */
#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace engine
{

class Font;
class FontFreeType;
class Texture2D;

// For letters rendered by the atlas, U, V, width and height are page pixels divided by the content
// scale factor, while the offsets, xAdvance and clipBottom are left undivided.
struct FontLetterDefinition
{
    unsigned short letter = 0;
    float U = 0.f;
    float V = 0.f;
    float width = 0.f;
    float height = 0.f;
    float offsetX = 0.f;
    float offsetY = 0.f;
    int textureID = 0;
    bool validDefinition = false;
    int xAdvance = 0;
    int clipBottom = 0;
};

// Page textures and per-letter definitions of one font configuration. TrueType atlases render letters into
// 512 x 512 pages on demand; other fonts fill the atlas themselves.
class FontAtlas : public Ref
{
public:
    static constexpr int kPageWidth = 512;
    static constexpr int kPageHeight = 512;

    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    bool getLetterDefinitionForChar(char16_t letter, FontLetterDefinition& outDefinition) const;
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot) const;
    // The atlas holds the references to these textures, so a caller that outlives it must retain
    // what it keeps.
    const std::unordered_map<ssize_t, Texture2D*>& getTextures() const { return _atlasTextures; }

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    Font* getFont() const { return _font; }

    int getCurrentPage() const { return _currentPage; }
    float getPageOriginX() const { return _currentPageOrigX; }
    float getPageOriginY() const { return _currentPageOrigY; }
    float getLetterPadding() const { return _letterPadding; }
    int getFontAscender() const { return _fontAscender; }

    // Only stores the flag. addPage reads it, so pages that already exist keep their filtering.
    void setAntiAlias(bool antialias) { _antialiasEnabled = antialias; }
    bool isAntiAlias() const { return _antialiasEnabled; }

private:
    bool addPage();
    void uploadRows(int fromRow, int rowCount);

    std::unordered_map<ssize_t, Texture2D*> _atlasTextures;
    std::unordered_map<unsigned short, FontLetterDefinition> _fontLetterDefinitions;
    float _commonLineHeight = 0.f;
    Font* _font = nullptr;
    // The same object as _font, or null when that is not a FreeType font; it carries no reference
    // of its own.
    FontFreeType* _fontFreeType = nullptr;

    int _currentPage = 0;
    // Holds the pixels of the current page only; earlier pages live on in their textures.
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = 0;
    int _bytesPerPixel = 1;
    float _currentPageOrigX = 0.f;
    float _currentPageOrigY = 0.f;
    float _letterPadding = 0.f;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
};

} // namespace engine
