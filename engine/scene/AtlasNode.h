#pragma once

#include "engine/math/Color.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

#include <string>
#include <sys/types.h>

namespace engine
{

class Texture2D;
class TextureAtlas;

// Draws equally sized cells of one texture in one go: owns a texture atlas of quads and draws the first
// quads-to-draw of them with one quad command. Subclasses fill the quads in updateAtlasValues.
class AtlasNode : public Node, public TextureProtocol
{
public:
    // A new autoreleased node on the image file's texture, or null.
    static AtlasNode* create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender);

    AtlasNode();
    ~AtlasNode() override;

    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    virtual void updateAtlasValues();

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }

    // Measure the texture in pixels rather than points when computing the grid.
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setOpacity(GLubyte opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    int _itemsPerRow;
    int _itemsPerColumn;
    int _itemWidth;
    int _itemHeight;
    Color3B _colorUnmodified;
    TextureAtlas* _textureAtlas;
    bool _isOpacityModifyRGB;
    BlendFunc _blendFunc;
    ssize_t _quadsToDraw;
    GLint _uniformColor;
    bool _ignoreContentScaleFactor;
    QuadCommand _quadCommand;
};

} // namespace engine
