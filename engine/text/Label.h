/*
 * Holds a text node's font, colours, effects and area together with the records that its layout
 * leaves behind. The text is kept twice: as the UTF-8 string the caller gave and as a UTF-16 copy
 * that the layout works on and may rewrite with line breaks. LabelTextFormatter, a friend, reads
 * the copy, the line height, the kernings and the area, and writes letter records, content size
 * and wrapped text straight into the private fields. Those records are indexed like the UTF-16
 * copy, so whatever changes the copy makes them stale until the letters are laid out again.
 */
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/platform/FontDefinition.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/LabelProtocol.h"

#include <string>
#include <vector>

namespace engine
{

class EventListenerCustom;
class LabelTextFormatter;
class Sprite;

// Text node. Atlas labels draw every letter as one quad of a batch node: the label itself for the atlas's
// first page and one child batch node per further page.
class Label : public SpriteBatchNode, public LabelProtocol
{
public:
    // The kind decides which layout rules apply: the formatter, for example, trims clip margins
    // for TTF labels alone.
    enum class LabelType
    {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        STRING_TEXTURE = 3
    };

    // One value is current at a time. The shadow also has a flag of its own, so ask
    // isShadowEnabled() about the shadow instead of relying on this value.
    enum class LabelEffect
    {
        NORMAL,
        OUTLINE,
        SHADOW,
        GLOW
    };

    // One record per UTF-16 unit of the laid-out text, line feeds included, so record i belongs to
    // unit i.
    struct LetterInfo
    {
        // When validDefinition is false, wrapping skips the unit, and a line that ends in such a
        // unit is not shifted by the alignment.
        FontLetterDefinition def;
        // In points, that is pixels divided by the content scale factor. x is the left edge, so x
        // plus contentSize.width is the right edge that wrapping and alignment measure. y grows
        // upwards from the bottom of the text block.
        Vec2 position;
        Size contentSize;
        int atlasIndex = 0;
    };

    static constexpr int DistanceFieldFontSize = 50;
    // Font sizes from files can be anything, and narrowing NaN or a value beyond int is undefined: NaN and
    // sizes of 0 or less give 0 (nothing is drawn), sizes above the largest the largest, as nothing draws
    // above it anyway. Sizes in range are kept as they are.
    static constexpr int LargestFontSize = 4096;
    // For example 12.5 stays 12.5, -3 gives 0 and 5000 gives 4096.
    static float fontSizeInRange(float size);
    static int fontSizeInRange(int size);
    // An area side (setDimensions) from a size of any float, as layouts give them: NaN and sides of 0 or less
    // give 0 (no bound), sides past unsigned's range the largest.
    static unsigned int dimensionInRange(float side);
    static const char* const kPurgeEventName;

    static Label* create();
    // The default dimensions of zero leave the text unbounded on both sides.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);

    Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
          bool useA8Shader);
    ~Label() override;

    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);

    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    // Only raises the flag; nothing is rebuilt during this call.
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    void setString(const std::string& text) override;
    // The text as it was given. Line breaks added by wrapping go into the UTF-16 copy and never
    // show up here.
    const std::string& getString() const override { return _originalUTF8String; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // Only the unblurred shadow exists: any blur radius is drawn as 0.
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();

    virtual void updateContent();
    virtual Sprite* getLetter(int letterIndex);
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFont = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    virtual void alignText();
    virtual void updateShaderProgram();
    // The caller's rendering request for system-font text, used as it stands from now on.
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    // Null while the label has no such sprite, as in a newly built label; the same holds for the
    // shadow sprite below.
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowNode; }

    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    const Color4B& getEffectColor() const { return _effectColor; }
    int getOutlineSize() const { return _outlineSize; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    const Color3B& getShadowColor() const { return _shadowColor3B; }
    float getShadowOpacity() const { return _shadowOpacity; }
    // Whether the last culling test found the label inside the window.
    bool isInsideBounds() const { return _insideBounds; }

    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    // Keeps the current vertical alignment.
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setMaxLineWidth(unsigned int maxLineWidth);
    unsigned int getMaxLineWidth() const { return _maxLineWidth; }
    // Passes the other side on unchanged: on a label 40 high, setWidth(100) becomes
    // setDimensions(100, 40).
    void setWidth(unsigned int width) { setDimensions(width, _labelHeight); }
    void setHeight(unsigned int height) { setDimensions(_labelWidth, height); }
    void setDimensions(unsigned int width, unsigned int height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }

    LabelType getLabelType() const { return _currentLabelType; }
    // Counts UTF-16 units, not visible characters: a character outside the basic plane counts as
    // two, and line feeds count too, including those that wrapping inserted.
    int getStringLength() const { return static_cast<int>(_currentUTF16String.length()); }
    int getStringNumLines() const;
    float getCommonLineHeight() const { return _commonLineHeight; }
    // After wrapping this differs from getString(): it has extra line feeds, and spaces next to a
    // break may be gone.
    const std::u16string& getCurrentUTF16String() const { return _currentUTF16String; }
    // The vector can hold more entries than the last layout produced. Read only those below both
    // its size and getShownLetterCount(), as the formatter does.
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    int getShownLetterCount() const { return _limitShowCount; }
    float getFontScale() const { return _fontScale; }
    bool isContentDirty() const { return _contentDirty; }
    // Kerning before letter index of the current text, in pixels.
    int getHorizontalKerning(int index) const
    {
        // An index outside the table gives 0, so the layout can ask for every letter even when no
        // kernings have been computed.
        return index >= 0 && static_cast<size_t>(index) < _horizontalKernings.size() ? _horizontalKernings[index] : 0;
    }
    // Takes effect in the layout of TTF labels only; for other kinds the flag is stored but
    // changes nothing there.
    void setClipMarginEnabled(bool clip) { _clipEnabled = clip; }
    bool isClipMarginEnabled() const { return _clipEnabled; }

    // Records of the layout step; false when the letter is not drawn.
    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    // Fills the slot of a unit that draws nothing, such as a line feed, so that later records keep
    // the index of their text unit.
    bool recordPlaceholderInfo(int spriteIndex);

    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    // Wrapping multiplies letter positions by this value, so the maximum line width limits the
    // text as scaled and a change of scale can move the breaks.
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    using SpriteBatchNode::setScale;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    // Does nothing, so a sort requested through the base class leaves the children in their
    // present order.
    void sortAllChildren() override {}
    void setBlendFunc(const BlendFunc& blendFunc) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void updateColor() override;

private:
    // The formatter sets fields such as _limitShowCount and _currentUTF16String directly, without
    // passing through the setters.
    friend class LabelTextFormatter;

    void reset();
    // To be run whenever _currentUTF16String changes, since the layout multiplies the line count
    // by the line height to find where the first line starts.
    void computeStringNumLines();
    // The results are looked up by text index, so they must be computed again after wrapping has
    // moved the letters along.
    void computeHorizontalKernings(const std::u16string& text);
    void updateQuads();
    void updateFont();
    void createSpriteWithFontDefinition();
    bool useCharMapAtlas(FontAtlas* atlas);
    void updateLetterSprites();
    void layoutIfDirty() const;
    void onPurge(void* userData);
    void onDraw(const Mat4& transform, bool transformUpdated);
    void drawShadowWithoutBlur();
    void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
    void updateLetterTransforms();
    void drawAllPages();
    void describeDrawing(DrawFootprint& footprint);
    void removeShadowSprite();

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.f;
    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    std::vector<SpriteBatchNode*> _batchNodes;
    // Without an atlas the layout stops early and records no letters.
    FontAtlas* _fontAtlas = nullptr;
    std::vector<LetterInfo> _lettersInfo;
    TTFConfig _fontConfig;
    Sprite* _textSprite = nullptr;
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    // Set to 0 at the start of every layout and used afterwards as the limit for reading
    // _lettersInfo.
    int _limitShowCount = 0;
    // In pixels: it is added to the pen position before the division by the content scale factor.
    float _additionalKerning = 0.f;
    // In pixels as well. The layout moves the pen down by this amount at each line feed.
    float _commonLineHeight = 0.f;
    bool _lineBreakWithoutSpaces = false;
    std::vector<int> _horizontalKernings;
    // In points after scaling by getScaleX(), unlike the two pixel values above.
    unsigned int _maxLineWidth = 0;
    Size _labelDimensions;
    // In points, with 0 for no bound. A width larger than the text widens the content size; a
    // height above 0 replaces the text's own height.
    unsigned int _labelWidth = 0;
    unsigned int _labelHeight = 0;
    // Neither alignment has an initial value here, so the constructor has to set both, and
    // likewise _useDistanceField and _useA8Shader further down.
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    // Starts at -1, which no real count can equal.
    int _currNumLines = -1;
    std::u16string _currentUTF16String;
    std::string _originalUTF8String;
    float _fontScale = 1.f;
    bool _useDistanceField;
    bool _useA8Shader;
    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4B _effectColor = Color4B(0, 0, 0, 0);
    Color4F _effectColorF = Color4F(0.f, 0.f, 0.f, 1.f);
    // OpenGL uses location -1 for a uniform that the program lacks and ignores values set to it,
    // so -1 is a harmless start before a program has been queried.
    GLint _uniformEffectColor = -1;
    GLint _uniformTextColor = -1;
    // Queued once per frame; its function reads the transform stored beside it, so queueing allocates nothing.
    CustomCommand _customCommand;
    Mat4 _drawTransform;
    bool _drawTransformUpdated = false;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor3B = Color3B(0, 0, 0);
    float _shadowOpacity = 0.f;
    Sprite* _shadowNode = nullptr;
    int _outlineSize = 0;
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4F _textColorF = Color4F(1.f, 1.f, 1.f, 1.f);
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    // Starts true, so a label counts as visible before its first culling test.
    bool _insideBounds = true;
    EventListenerCustom* _purgeListener = nullptr;
    std::vector<Node*> _scratchNodes;
    // Working lines of the line breaker, kept so that re-wrapping a changed text reuses their storage.
    std::vector<char16_t> _wrappedText;
    std::vector<char16_t> _wrappedWord;
};

} // namespace engine
