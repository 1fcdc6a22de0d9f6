#pragma once

#include "engine/text/Font.h"

#include <string>

namespace engine
{

class Texture2D;

// A font of equally sized cells in one image: cell 0 (top left) shows the first character and the codes run
// on left to right, then row by row. No kerning.
class FontCharMap : public Font
{
public:
    // From a property list naming the image ("textureFilename", relative to the list's folder) and the cell
    // size in pixels and first character ("itemWidth", "itemHeight", "firstChar"); null when the image does
    // not load or the cells are empty.
    static FontCharMap* create(const std::string& plistFile);
    // Null when the image does not load or the cells are empty.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    ~FontCharMap() override;

    FontAtlas* createFontAtlas() override;
    // All zeros, one per letter; null for an empty text.
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    void fillHorizontalKerningForTextUTF16(const std::u16string& text, std::vector<int>& out) const override
    {
        out.assign(text.size(), 0);
    }

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // Not retained: the texture cache keeps it; the atlas retains it once made.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

} // namespace engine
