// Sections (each marked below as "// ---- name ----"):
//  helpers; factories; life cycle and fonts; text, effects and layout settings; layout; node overrides;
//  drawing; colour and opacity.
#include "engine/text/Label.h"

#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/math/Vec4.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/FrameDamage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Font.h"
#include "engine/text/LabelTextFormatter.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace engine
{

// Name of the event each label listens for from its constructor on. The event's user data is the
// atlas concerned, which onPurge compares with the label's own.
const char* const Label::kPurgeEventName = "__cc_FontAtlasPurgeTextures";

// ---- helpers ----

namespace
{

// Falls back to 1 without a director or with a factor that is not positive, so a product with it
// cannot wipe out a font scale or a shadow offset.
float contentScale()
{
    Director* director = Director::getInstance();
    float scale = director ? director->getContentScaleFactor() : 1.f;
    return scale > 0.f ? scale : 1.f;
}

// The integer part of a font size.
int integerFontSize(float size)
{
    // Clamps before the cast, so the float always fits an int, and NaN or a negative size becomes
    // 0. A size of 17.8 gives 17.
    return static_cast<int>(Label::fontSizeInRange(size));
}

} // namespace

// Limits a size to the range 0 to LargestFontSize. Zero, negative and NaN sizes all give 0.
float Label::fontSizeInRange(float size)
{
    // Written so that NaN fails the test.
    if (!(size > 0.f))
        return 0.f;
    return std::min(size, static_cast<float>(LargestFontSize));
}

int Label::fontSizeInRange(int size)
{
    return size <= 0 ? 0 : std::min(size, LargestFontSize);
}

// Turns a side length into whole units without an out-of-range conversion, which C++ leaves
// undefined. 12.9 gives 12, while -3 and NaN give 0.
unsigned int Label::dimensionInRange(float side)
{
    // Written so that NaN fails the test; the largest unsigned rounds up to 2^32 as a float.
    if (!(side > 0.f))
        return 0;
    // As a float the limit is 4294967296, one more than the type can hold. The test therefore uses
    // >=, and a side of exactly that value gives the integer limit instead of being cast.
    constexpr unsigned int largest = std::numeric_limits<unsigned int>::max();
    return side >= static_cast<float>(largest) ? largest : static_cast<unsigned int>(side);
}

// ---- factories ----

Label* Label::create()
{
    // Without a font atlas the label starts as a system-font label, the state reset sets up.
    auto* label = new (std::nothrow) Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false);
    if (label)
        label->autorelease();
    return label;
}

// Returns an autoreleased label, or null when the file is missing or its atlas cannot be loaded.
// The font is set first, because a failing setTTFConfig resets the label.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment, false, false);
    if (!label)
        return nullptr;
    if (FileUtils::getInstance()->isFileExist(fontFile))
    {
        TTFConfig config(fontFile.c_str(), integerFontSize(fontSize), GlyphCollection::DYNAMIC);
        if (label->setTTFConfig(config))
        {
            // Negative sides become 0 before the cast to unsigned. A width of 0 also sets the line
            // limit to 0, which turns wrapping off in alignText.
            label->setDimensions(static_cast<unsigned int>(std::max(0.f, dimensions.width)),
                                 static_cast<unsigned int>(std::max(0.f, dimensions.height)));
            label->setString(text);
            label->autorelease();
            return label;
        }
    }
    else
    {
        log("Label: font file not found: %s", fontFile.c_str());
    }
    // Reached only before autorelease was called, so the creation reference is still the sole
    // claim from this method and the label can be deleted directly.
    delete label;
    return nullptr;
}

// Only stores settings. The text is rendered into a texture by the first layout, so a font the
// platform cannot render does not make this return null.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment, false, false);
    if (!label)
        return nullptr;
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(static_cast<unsigned int>(std::max(0.f, dimensions.width)),
                         static_cast<unsigned int>(std::max(0.f, dimensions.height)));
    label->setString(text);
    label->autorelease();
    return label;
}

namespace
{

// Construction shared by the char-map factories: the label is deleted when its font cannot be set up.
template <typename Setup>
Label* charMapLabel(const Setup& setup)
{
    // The setup callback returns false when it gets no atlas. Autorelease comes only after it
    // succeeds, so the failing path may delete the label at once.
    auto* label = new (std::nothrow) Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false);
    if (!label)
        return nullptr;
    if (!setup(label))
    {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

} // namespace

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return charMapLabel([&](Label* label) { return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return charMapLabel([&](Label* label) { return label->setCharMap(texture, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    return charMapLabel([&](Label* label) { return label->setCharMap(plistFile); });
}

// The three overloads differ only in where the atlas comes from. useCharMapAtlas does the rest,
// and on failure the label has lost its previous font too.
bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile)
{
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Takes over the reference that came with the atlas: setFontAtlas keeps it or gives it back.
bool Label::useCharMapAtlas(FontAtlas* atlas)
{
    if (!atlas)
    {
        log("Label: cannot load the character map");
        reset();
        return false;
    }
    // Set before setFontAtlas, which looks at the type to decide whether it must choose the shader
    // itself. Left at TTF, the type would leave the old shader and effect in place.
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               TextHAlignment alignment, int maxLineWidth, const Vec2& imageOffset)
{
    auto* label = new (std::nothrow) Label(nullptr, alignment, TextVAlignment::TOP, false, false);
    if (!label)
        return nullptr;
    if (label->setBMFontFilePath(bmfontFilePath, imageOffset))
    {
        // Takes effect because the label still has no fixed width; setMaxLineWidth ignores the
        // call once _labelWidth is set.
        label->setMaxLineWidth(static_cast<unsigned int>(std::max(0, maxLineWidth)));
        label->setString(text);
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// ---- life cycle and fonts ----

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _hAlignment(hAlignment), _vAlignment(vAlignment), _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader)
{
    _fontAtlas = atlas;
    // The renderer runs the command after draw has returned, so it works from the transform and
    // flag that draw stored in the members.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawTransformUpdated); };
    // Lets the renderer ask what the command would draw without drawing it. describeDrawing has to
    // follow every input of onDraw for its answer to hold.
    _customCommand.describe = [this](DrawFootprint& footprint) { describeDrawing(footprint); };
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();

    _purgeListener = EventListenerCustom::create(kPurgeEventName, [this](EventCustom* event) {
        onPurge(event ? event->getUserData() : nullptr);
    });
    // The listener captures this label, so the destructor has to unregister it.
    if (_purgeListener && _eventDispatcher)
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_purgeListener, this);
}

Label::~Label()
{
    if (_purgeListener && _eventDispatcher)
        _eventDispatcher->removeEventListener(_purgeListener);
    if (_fontAtlas)
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    if (_reusedLetter)
    {
        // The sprite's batch node is this label. The link is cut before the release so that no
        // sprite is left pointing at a destroyed label, should someone else still hold it.
        _reusedLetter->setBatchNode(nullptr);
        _reusedLetter->release();
    }
}

// Takes the label back to a system-font label without effects, dropping its atlas, children,
// colours and custom blend flag. Text, alignment and dimensions survive. The constructor uses it
// for the first setup, and the font setters use it when loading fails.
void Label::reset()
{
    _fontConfig = TTFConfig();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.f;
    _batchNodes.clear();
    // Entry 0 is the label itself, which is the batch node for atlas page 0. Pages from 1 on get
    // child batch nodes, so a page number indexes this list directly.
    _batchNodes.push_back(this);
    if (_fontAtlas)
    {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    Node::removeAllChildrenWithCleanup(true);
    _descendants.clear();
    // The text and shadow sprites were children and have just been removed, so these pointers must
    // not outlive that call.
    _textSprite = nullptr;
    _shadowNode = nullptr;
    if (_reusedLetter)
    {
        _reusedLetter->setBatchNode(nullptr);
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F(1.f, 1.f, 1.f, 1.f);
    setColor(Color3B(255, 255, 255));
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
}

// Switches to a TrueType atlas and derives shader, effect and node scale from the config. Returns
// false after a full reset when the font cannot be loaded, so callers must not go on configuring
// an effect then.
bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (!atlas)
    {
        log("Label: cannot load TrueType font %s", ttfConfig.fontFilePath.c_str());
        reset();
        return false;
    }
    // Leaving the distance field gives the node back the scale its caller set: the font scale only
    // stood for the larger atlas.
    if (_useDistanceField && (ttfConfig.outlineSize > 0 || !ttfConfig.distanceFieldEnabled) && _fontScale != 0.f)
    {
        // Goes to Node directly, because the label's own setters would multiply by the font scale
        // while the distance field is still on. A stored scale of 3 with a font scale of 1.5 gives
        // back 2.
        Node::setScaleX(_scaleX / _fontScale);
        Node::setScaleY(_scaleY / _fontScale);
        _fontScale = 1.f;
    }
    // Drops a pending system-font change; otherwise the next layout would run updateFont and
    // release the atlas set here.
    _systemFontDirty = false;
    _currentLabelType = LabelType::TTF;
    // For a TrueType label this leaves the shader alone. The effect is known only further down,
    // and each branch then calls updateShaderProgram.
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    if (_fontConfig.outlineSize > 0)
    {
        // An outline rules out the distance field, so the stored config is corrected as well.
        // enableGlow and disableEffect read it later to decide whether a new atlas is needed.
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _outlineSize = _fontConfig.outlineSize;
        _currLabelEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    }
    else
    {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        if (ttfConfig.distanceFieldEnabled)
        {
            // Distance-field glyphs are made at one fixed size, and the node scale brings them to
            // the wanted one. A font size half of DistanceFieldFontSize at a content scale of 2
            // gives 0.5 * 2 = 1.
            _fontScale = (static_cast<float>(_fontConfig.fontSize) / DistanceFieldFontSize) * contentScale();
            // Node's setter is used because the override would multiply by the font scale a second
            // time.
            Node::setScale(_fontScale);
        }
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas)
    {
        log("Label: cannot load bitmap font %s", bmfontFilePath.c_str());
        reset();
        return false;
    }
    // Stored only after the atlas has loaded, so a failed call leaves the earlier path as it was.
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// Takes ownership of one atlas reference and prepares the label as batch node for page 0. Null
// only releases the old atlas. A new atlas marks the content dirty, since every recorded letter
// refers to the old glyph rectangles.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFont, bool useA8Shader)
{
    // The label already holds a reference to this atlas, so the second one that came with the
    // request is given back. Flags, shader and layout stay untouched.
    if (atlas == _fontAtlas)
    {
        if (atlas)
            FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    if (_fontAtlas)
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = atlas;
    if (!_fontAtlas)
        return;

    // A label that had an atlas before keeps its quad storage and only swaps the texture; the
    // first font creates the storage.
    if (_textureAtlas)
        _textureAtlas->setTexture(_fontAtlas->getTexture(0));
    else
        SpriteBatchNode::initWithTexture(_fontAtlas->getTexture(0), 30);

    // One sprite serves as a mould for all letters: updateQuads sets its rectangle and position
    // and copies its quad. It is never added as a child, so the label retains it itself.
    if (!_reusedLetter)
    {
        _reusedLetter = Sprite::create();
        if (_reusedLetter)
        {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->retain();
            // The anchor is the top left corner, because the recorded letter positions are top
            // left corners.
            _reusedLetter->setAnchorPoint(Vec2(0.f, 1.f));
            _reusedLetter->setBatchNode(this);
        }
    }
    _commonLineHeight = _fontAtlas->getCommonLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFont;
    _useA8Shader = useA8Shader;
    // These fonts have neither outline nor glow pages, so the effect is cleared. TrueType labels
    // get their effect and shader from setTTFConfig.
    if (_currentLabelType != LabelType::TTF)
    {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// Picks the program for the current effect and font kind and looks up its uniforms. It has to run
// after each change of effect, distance-field flag or A8 flag.
void Label::updateShaderProgram()
{
    const char* name = nullptr;
    switch (_currLabelEffect)
    {
    case LabelEffect::NORMAL:
        // The distance field takes precedence over the A8 flag. With neither, the glyph pages are
        // treated as ordinary coloured textures.
        name = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
               : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                                 : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        break;
    case LabelEffect::OUTLINE:
        name = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        break;
    case LabelEffect::GLOW:
        // Without a distance field no program is chosen. The current one stays, and only its
        // uniform locations are read again.
        if (_useDistanceField)
            name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
        break;
    default:
        return;
    }
    if (name)
    {
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(name);
        if (!state)
            return;
        setGLProgramState(state);
        // Glyph pages hold bare coverage, not premultiplied colour.
        if (_currentLabelType == LabelType::TTF && !_blendFuncDirty)
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    // A program without the uniform answers -1, which draws skip; a stale location of another program
    // would write into one of its built-ins.
    _uniformEffectColor = _currLabelEffect == LabelEffect::NORMAL ? -1 : program->getUniformLocationForName("u_effectColor");
    _uniformTextColor = program->getUniformLocationForName("u_textColor");
}

// ---- text, effects and layout settings ----

void Label::setSystemFontName(const std::string& systemFont)
{
    if (systemFont != _systemFont)
    {
        _systemFont = systemFont;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize)
{
    if (_systemFontSize != fontSize)
    {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

// Stores the text and leaves layout to the next visit or size query, so several changes in a row
// cost one layout. An equal text keeps the current layout.
void Label::setString(const std::string& text)
{
    if (text == _originalUTF8String)
        return;
    _originalUTF8String = text;
    _contentDirty = true;
    // Left as it was when the text is not valid UTF-8.
    StringUtils::UTF8ToUTF16(text, _currentUTF16String);
}

// Does not mark the content dirty. For TrueType labels onDraw passes the colour as a uniform, and
// for system-font labels drawTextSprite notices the difference and renders the text again.
void Label::setTextColor(const Color4B& color)
{
    _textColor = color;
    _textColorF = Color4F(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/)
{
    _shadowEnabled = true;
    // Makes the next visit compute the shadow transform even when the node itself has not moved.
    _shadowDirty = true;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.f;
    const float scale = contentScale();
    // The offset is converted by the content scale: (2, -2) at a scale of 2 is stored as (4, -4).
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    // The drawing paths paint a shadow only for a radius of 0 or less, so the requested blur is
    // dropped here.
    _shadowBlurRadius = 0;
    // An existing shadow sprite is updated in place. When there is none yet, drawTextSprite
    // creates it from the same members.
    if (_textSprite && _shadowNode)
    {
        _shadowNode->setColor(_shadowColor3B);
        _shadowNode->setOpacity(static_cast<GLubyte>(_shadowOpacity * _displayedOpacity));
        _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    _effectColor = outlineColor;
    _effectColorF = Color4F(outlineColor.r / 255.f, outlineColor.g / 255.f, outlineColor.b / 255.f,
                            outlineColor.a / 255.f);
    // A size of 0 or less changes the effect colour only and leaves the current effect and font as
    // they are.
    if (outlineSize <= 0)
        return;
    _outlineSize = outlineSize;
    // The outline is part of the glyph images, so another size needs another atlas. With an
    // unchanged size the current atlas stays.
    if (_currentLabelType == LabelType::TTF && _fontConfig.outlineSize != outlineSize)
    {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        if (!setTTFConfig(config))
            return;
        updateShaderProgram();
    }
    // A system-font label draws the outline as the stroke of its rendered text.
    _currLabelEffect = LabelEffect::OUTLINE;
    _contentDirty = true;
}

void Label::enableGlow(const Color4B& glowColor)
{
    // Glow is drawn from a distance field, which only TrueType atlases can be asked for here.
    if (_currentLabelType != LabelType::TTF)
        return;
    if (!_fontConfig.distanceFieldEnabled)
    {
        TTFConfig config = _fontConfig;
        // Must be 0, because setTTFConfig switches the distance field off whenever an outline is
        // requested.
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        if (!setTTFConfig(config))
            return;
        _contentDirty = true;
    }
    // Set after setTTFConfig, which puts the effect back to NORMAL. The shader is then chosen
    // again for the glow.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = Color4F(glowColor.r / 255.f, glowColor.g / 255.f, glowColor.b / 255.f, glowColor.a / 255.f);
    updateShaderProgram();
}

void Label::disableEffect()
{
    // Only a TrueType label has an outline atlas to give back; a bitmap-font, char-map or system-font label
    // would be reset by a TrueType config it never had.
    if (_currLabelEffect == LabelEffect::OUTLINE && _currentLabelType == LabelType::TTF)
    {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        setTTFConfig(config);
    }
    // After a glow the distance-field atlas stays in use, and NORMAL then selects the plain
    // distance-field shader.
    _currLabelEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    removeShadowSprite();
}

void Label::removeShadowSprite()
{
    if (_shadowNode)
    {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }
}

// From now on updateShaderProgram keeps this function instead of choosing one for TrueType glyphs.
// The page batch nodes need no update, because onDraw sets the label's function once for all of
// them.
void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    if (_textSprite)
    {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode)
            _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment != _hAlignment || vAlignment != _vAlignment)
    {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (breakWithoutSpace != _lineBreakWithoutSpaces)
    {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(unsigned int maxLineWidth)
{
    // A fixed width already sets the line limit through setDimensions, so a separate limit counts
    // only while the width is 0.
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth)
    {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(unsigned int width, unsigned int height)
{
    if (height != _labelHeight || width != _labelWidth)
    {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(static_cast<float>(width), static_cast<float>(height));
        // The line limit follows the width, so a width of 0 also removes a limit set earlier by
        // setMaxLineWidth.
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setAdditionalKerning(float space)
{
    if (_additionalKerning != space)
    {
        _additionalKerning = space;
        _contentDirty = true;
    }
}

// ---- layout ----

int Label::getStringNumLines() const
{
    layoutIfDirty();
    return _currNumLines;
}

// Counts line feeds, except one at the very end. "a\nb" has 2 lines, "a\n" has 1 and an empty text
// has 0.
void Label::computeStringNumLines()
{
    const size_t length = _currentUTF16String.length();
    if (length == 0)
    {
        _currNumLines = 0;
        return;
    }
    int lines = 1;
    for (size_t i = 0; i + 1 < length; ++i)
    {
        if (_currentUTF16String[i] == u'\n')
            ++lines;
    }
    _currNumLines = lines;
}

// Fills the member vector with the font's kernings for the text, or empties it when the atlas has
// no font, so values of an earlier text do not linger.
void Label::computeHorizontalKernings(const std::u16string& text)
{
    if (_fontAtlas && _fontAtlas->getFont())
        _fontAtlas->getFont()->fillHorizontalKerningForTextUTF16(text, _horizontalKernings);
    else
        _horizontalKernings.clear();
}

// Rebuilds everything that depends on the text: the UTF-16 copy, line count, kernings, and then
// either quads from the atlas or one rendered texture. layoutIfDirty must have dealt with a
// changed system font first, because the atlas decides which branch runs.
void Label::updateContent()
{
    StringUtils::UTF8ToUTF16(_originalUTF8String, _currentUTF16String);
    computeStringNumLines();
    if (_fontAtlas)
        computeHorizontalKernings(_currentUTF16String);
    // The shadow sprite shares the text sprite's texture, so both go together. drawTextSprite
    // makes a new shadow when it is next needed.
    if (_textSprite)
    {
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
        removeShadowSprite();
    }
    if (_fontAtlas)
    {
        alignText();
    }
    else
    {
        // A definition supplied through setFontDefinition is used as it stands. Otherwise it is
        // filled from the label's own settings on each layout.
        if (!_compatibleMode)
        {
            _fontDefinition._fontName = _systemFont;
            _fontDefinition._fontSize = integerFontSize(_systemFontSize);
            _fontDefinition._alignment = _hAlignment;
            _fontDefinition._vertAlignment = _vAlignment;
            _fontDefinition._dimensions = Size(static_cast<float>(_labelWidth), static_cast<float>(_labelHeight));
            _fontDefinition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
            // The label draws the shadow as a separate sprite, so the platform must not paint one
            // into the texture as well.
            _fontDefinition._shadow._shadowEnabled = false;
            const bool outline = _currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0;
            _fontDefinition._stroke._strokeEnabled = outline;
            _fontDefinition._stroke._strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
            _fontDefinition._stroke._strokeSize = outline ? static_cast<float>(_outlineSize) : 0.f;
        }
        createSpriteWithFontDefinition();
    }
    // Cleared only at the end. Until then, calling getContentSize on this label would start the
    // layout again.
    _contentDirty = false;
}

// Renders the whole text into one texture and shows it through a child sprite, whose size becomes
// the label's content size.
void Label::createSpriteWithFontDefinition()
{
    _currentLabelType = LabelType::STRING_TEXTURE;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return;
    // A text the platform cannot render leaves an empty texture: the label then shows nothing.
    if (!texture->initWithString(_originalUTF8String.c_str(), _fontDefinition) && !_originalUTF8String.empty())
        log("Label: cannot render the text of a system-font label");
    _textSprite = Sprite::createWithTexture(texture);
    // Gives up the creation reference. The sprite keeps the texture alive, and without a sprite
    // the texture goes here.
    texture->release();
    if (!_textSprite)
        return;
    // With the anchor at the lower left corner and no position set, the sprite covers the label's
    // content area exactly.
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty)
        _textSprite->setBlendFunc(_blendFunc);
    Node::addChild(_textSprite, 0, Node::INVALID_TAG);
    // The new child has not received the label's colour and opacity yet, so both are passed on by
    // hand.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    _fontDefinition = textDefinition;
    if (_fontDefinition._shadow._shadowEnabled)
    {
        // Cleared in the stored definition before the shadow is handed to the label's own effect,
        // or it would be painted twice. The opacity becomes the alpha byte: 0.5 * 255 = 127.5
        // gives 127.
        _fontDefinition._shadow._shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0, static_cast<GLubyte>(_fontDefinition._shadow._shadowOpacity * 255)),
                     _fontDefinition._shadow._shadowOffset, static_cast<int>(_fontDefinition._shadow._shadowBlur));
    }
    // Tells updateContent not to overwrite the definition, and drawTextSprite not to compare its
    // fill colour with the label's text colour.
    _compatibleMode = true;
}

// Carries out a postponed system-font change. Releasing the atlas sends the next updateContent
// down the texture path, and a label without an atlas merely becomes dirty.
void Label::updateFont()
{
    if (_fontAtlas)
    {
        _batchNodes.clear();
        _batchNodes.push_back(this);
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
        if (_textureAtlas)
            _textureAtlas->removeAllQuads();
        // No recorded letter belongs to the new font. The count goes to 0, which also puts the old
        // entries of _lettersInfo out of reach.
        _limitShowCount = 0;
    }
    _contentDirty = true;
    _systemFontDirty = false;
}

void Label::alignText()
{
    // An empty text leaves the old quads in place. They are not shown, because visit returns early
    // for an empty text.
    if (!_fontAtlas || _currentUTF16String.empty())
        return;
    // updateQuads appends to each page and takes the quad count as the next index, so every page
    // has to start empty.
    for (SpriteBatchNode* batchNode : _batchNodes)
        batchNode->getTextureAtlas()->removeAllQuads();

    // Preparing the letters may add pages to the atlas, so the pages are counted only afterwards.
    _fontAtlas->prepareLetterDefinitions(_currentUTF16String);
    const auto& textures = _fontAtlas->getTextures();
    const size_t pageCount = textures.size();
    for (size_t page = _batchNodes.size(); page < pageCount; ++page)
    {
        SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(_fontAtlas->getTexture(static_cast<int>(page)));
        // Stops instead of going on to the next page, since a gap would shift all later indices.
        // Letters on pages without a batch node are skipped by updateQuads and getLetter.
        if (!batchNode)
            break;
        batchNode->setAnchorPoint(Vec2(0.f, 1.f));
        batchNode->setPosition(Vec2::ZERO);
        batchNode->setGLProgramState(getGLProgramState());
        batchNode->setBlendFunc(_blendFunc);
        Node::addChild(batchNode, 0, Node::INVALID_TAG);
        _batchNodes.push_back(batchNode);
    }

    LabelTextFormatter::createStringSprites(this);
    // The first pass lays the text out unwrapped to learn its width. Only when that exceeds the
    // limit are the lines broken, and the letters are then placed a second time. _contentSize is
    // read directly, because getContentSize would start the layout again.
    if (_maxLineWidth > 0 && _contentSize.width > _maxLineWidth && LabelTextFormatter::multilineText(this))
        LabelTextFormatter::createStringSprites(this);
    // A single line without a fixed width fills the content box by itself, and left-aligned lines
    // already start at the edge, so neither needs shifting.
    if (_labelWidth > 0 || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT))
        LabelTextFormatter::alignText(this);

    // The order matters: updateQuads assigns the atlas indices, updateLetterSprites hands them to
    // the letter sprites, and updateColor then paints the quads, which were copied from the mould
    // sprite.
    updateQuads();
    updateLetterSprites();
    updateColor();
}

namespace
{

// A letter sprite's anchor is its middle.
Vec2 letterCentre(const Label::LetterInfo& info)
{
    // Recorded positions are top left corners with y pointing up. A letter of 8 x 12 at (10, 20)
    // has its centre at (14, 14).
    return Vec2(info.position.x + info.def.width / 2.f, info.position.y - info.def.height / 2.f);
}

} // namespace

// Brings letter sprites handed out earlier by getLetter in line with a new layout, so callers keep
// their sprite where the new text still has a matching letter. Runs after updateQuads, whose
// indices it copies.
void Label::updateLetterSprites()
{
    // Collect first: removing while walking the children would skip some.
    const int length = static_cast<int>(_currentUTF16String.length());
    // Letters of later pages are children of their page's batch node: they are walked too.
    _scratchNodes.clear();
    for (SpriteBatchNode* batchNode : _batchNodes)
    {
        for (Node* child : batchNode->getChildren())
        {
            // A letter sprite carries its index in the text as its tag. The label gives its other
            // children INVALID_TAG, which keeps them out of this list.
            if (child->getTag() >= 0)
                _scratchNodes.push_back(child);
        }
    }
    // A letter stays when the new text has a letter there on the same page; otherwise (past the text's
    // end, a line feed, a letter the font lacks, another page) it goes, and getLetter makes it anew.
    auto recordOf = [&](Node* child) -> const LetterInfo*
    {
        const int tag = child->getTag();
        auto* sprite = dynamic_cast<Sprite*>(child);
        // The letter list can be longer than the current text, because it never shrinks during
        // layout. The text length and _limitShowCount therefore bound the index too.
        if (!sprite || tag >= length || tag >= _limitShowCount ||
            tag >= static_cast<int>(_lettersInfo.size()))
            return nullptr;
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(tag)];
        const int page = info.def.textureID;
        if (!info.def.validDefinition || page < 0 || page >= static_cast<int>(_batchNodes.size()) ||
            sprite->getParent() != _batchNodes[static_cast<size_t>(page)])
            return nullptr;
        return &info;
    };
    // Splits the list into leaving letters, then staying ones. The second loop may dereference
    // recordOf's result because only children with a record are left there.
    const auto firstKept = std::stable_partition(_scratchNodes.begin(), _scratchNodes.end(),
                                                 [&](Node* child) { return recordOf(child) == nullptr; });
    for (auto it = _scratchNodes.begin(); it != firstKept; ++it)
    {
        // The quads are the label's and were rebuilt for the new text: a leaving letter takes none with it.
        if (auto* sprite = dynamic_cast<Sprite*>(*it))
            sprite->setAtlasIndex(Sprite::INDEX_NOT_INITIALIZED);
        (*it)->getParent()->removeChild(*it, true);
    }
    for (auto it = firstKept; it != _scratchNodes.end(); ++it)
    {
        // The letter takes its new glyph, quad and place, and writes its own state (hidden, moved, faded)
        // into that quad rather than into a neighbour's.
        auto* sprite = static_cast<Sprite*>(*it);
        const LetterInfo& info = *recordOf(sprite);
        // The index comes first: the later setters may write the sprite's quad, and with the old
        // index they would hit a quad that now belongs to another letter.
        sprite->setAtlasIndex(info.atlasIndex);
        sprite->setTexture(_fontAtlas->getTexture(info.def.textureID));
        sprite->setTextureRect(Rect(info.def.U, info.def.V, info.def.width, info.def.height));
        sprite->setPosition(letterCentre(info));
        sprite->setDirty(true);
    }
    _scratchNodes.clear();
}

// Appends one quad per drawable letter to the atlas of its page and notes the quad's index in the
// letter's record. Line feeds, missing glyphs and letters on pages without a batch node get no
// quad.
void Label::updateQuads()
{
    if (!_reusedLetter)
        return;
    const int count = std::min(_limitShowCount, static_cast<int>(_lettersInfo.size()));
    for (int i = 0; i < count; ++i)
    {
        LetterInfo& info = _lettersInfo[i];
        if (!info.def.validDefinition)
            continue;
        const int page = info.def.textureID;
        if (page < 0 || page >= static_cast<int>(_batchNodes.size()))
            continue;
        _reusedRect = Rect(info.def.U, info.def.V, info.def.width, info.def.height);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(info.position);
        SpriteBatchNode* batchNode = _batchNodes[static_cast<size_t>(page)];
        // The index counts within one page, not within the text. The third drawable letter on a
        // page that holds two quads gets index 2, whatever its place in the string.
        info.atlasIndex = static_cast<int>(batchNode->getTextureAtlas()->getTotalQuads());
        batchNode->insertQuadFromSprite(_reusedLetter, info.atlasIndex);
    }
}

// Stores the glyph and top left position for one character and reports whether it can be drawn.
// The list grows on demand. The shown count rises by one per call, so each index should be
// recorded once per pass.
bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex)
{
    if (spriteIndex < 0)
        return false;
    if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(spriteIndex) + 1);
    LetterInfo& info = _lettersInfo[static_cast<size_t>(spriteIndex)];
    info.def = letterDef;
    info.position = point;
    info.contentSize = Size(letterDef.width, letterDef.height);
    ++_limitShowCount;
    return letterDef.validDefinition;
}

bool Label::recordPlaceholderInfo(int spriteIndex)
{
    if (spriteIndex < 0)
        return false;
    if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(spriteIndex) + 1);
    // The entry may still hold a glyph from an earlier text. Marking it invalid makes updateQuads,
    // getLetter and updateLetterSprites pass over it.
    _lettersInfo[static_cast<size_t>(spriteIndex)].def.validDefinition = false;
    ++_limitShowCount;
    return false;
}

// Returns a sprite that controls one letter's quad, creating it on first request. Null for
// system-font labels, indices outside the text, and characters without a drawable glyph. The batch
// node owns the sprite, so the caller gets no reference of its own.
Sprite* Label::getLetter(int letterIndex)
{
    // Checked before any layout: a pending system-font change would replace the atlas with a
    // rendered texture, which has no separate letters.
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE)
        return nullptr;
    if (_contentDirty)
        updateContent();
    if (_textSprite || letterIndex < 0 || letterIndex >= _limitShowCount ||
        letterIndex >= static_cast<int>(_lettersInfo.size()))
        return nullptr;
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    if (!info.def.validDefinition)
        return nullptr;
    const int page = info.def.textureID;
    if (page < 0 || page >= static_cast<int>(_batchNodes.size()))
        return nullptr;
    // Looked up on the letter's own page, so a letter of a later page is not made twice.
    if (auto* existing = dynamic_cast<Sprite*>(_batchNodes[static_cast<size_t>(page)]->getChildByTag(letterIndex)))
        return existing;

    Rect rect(info.def.U, info.def.V, info.def.width, info.def.height);
    Sprite* sprite = Sprite::createWithTexture(_fontAtlas->getTexture(page), rect, false);
    if (!sprite)
        return nullptr;
    SpriteBatchNode* batchNode = _batchNodes[static_cast<size_t>(page)];
    sprite->setBatchNode(batchNode);
    sprite->setPosition(letterCentre(info));
    sprite->setOpacity(_realOpacity);
    // The letter redraws its own quad when it moves: it must carry the label's colour, not white.
    sprite->updateDisplayedColor(_displayedColor);
    // The letter's quad already exists from updateQuads, so the sprite is attached to that index
    // and no second quad is inserted. Its tag is the letter index, by which later calls find it.
    batchNode->addSpriteWithoutQuad(sprite, info.atlasIndex, letterIndex);
    return sprite;
}

// Rebuilds the letters after the atlas has dropped its textures. The event reaches every label, so
// the pointer in the user data is compared first, and only TrueType labels respond.
void Label::onPurge(void* userData)
{
    if (!_fontAtlas || userData != _fontAtlas || _currentLabelType != LabelType::TTF)
        return;
    Node::removeAllChildrenWithCleanup(true);
    _descendants.clear();
    // The batch nodes of later pages were children and are gone now, so their pointers are dropped
    // before alignText walks the list and creates new ones. Letter sprites from getLetter are
    // removed too, and callers must ask for them again.
    _batchNodes.clear();
    _batchNodes.push_back(this);
    if (_contentDirty)
        updateContent();
    else
        alignText();
}

// Brings the layout up to date from const getters as well, hence the cast. The font comes first:
// updateFont marks the content dirty, so the second test then rebuilds it in the same call.
void Label::layoutIfDirty() const
{
    auto* self = const_cast<Label*>(this);
    if (_systemFontDirty)
        self->updateFont();
    if (_contentDirty)
        self->updateContent();
}

// ---- node overrides ----

std::string Label::getDescription() const
{
    std::string utf8;
    StringUtils::UTF16ToUTF8(_currentUTF16String, utf8);
    // Holds only the fixed text and the tag, at most 37 characters with an 11-character number.
    // The label's text is appended separately, so its length does not matter here.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "<Label | Tag = %d, Label = '", _tag);
    return std::string(buffer) + utf8 + "'>";
}

void Label::setScaleX(float scaleX)
{
    // For distance-field fonts the node stores the caller's scale times the font scale. With a
    // font scale of 0.5, setting 3 stores 1.5.
    Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

float Label::getScaleX() const
{
    // Undoes the factor from setScaleX: a stored 1.5 at a font scale of 0.5 reads as 3. A font
    // scale of 0 is excluded to avoid dividing by it.
    return _useDistanceField && _fontScale != 0.f ? _scaleX / _fontScale : _scaleX;
}

void Label::setScaleY(float scaleY)
{
    Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleY() const
{
    return _useDistanceField && _fontScale != 0.f ? _scaleY / _fontScale : _scaleY;
}

void Label::setScale(float scale)
{
    Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

const Size& Label::getContentSize() const
{
    layoutIfDirty();
    return _contentSize;
}

Rect Label::getBoundingBox() const
{
    // Called for its side effect: it lays out a dirty label, so that Node works with the current
    // size.
    getContentSize();
    return Node::getBoundingBox();
}

// The caller's tag is dropped, because tags of 0 and above mean letter indices here. A child
// tagged 3 could otherwise be returned by getLetter(3) or removed by updateLetterSprites.
void Label::addChild(Node* child, int zOrder, int /*tag*/)
{
    Node::addChild(child, zOrder, Node::INVALID_TAG);
}

// ---- drawing ----

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Culling is redone only when the transform changed.
    if (flags & FLAGS_TRANSFORM_DIRTY)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;
    // Only queues the command. The transform is copied into a member, as the command runs after
    // this call and the argument may be gone by then.
    _customCommand.init(_globalZOrder);
    _drawTransform = transform;
    _drawTransformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    renderer->addCommand(&_customCommand);
}

void Label::updateLetterTransforms()
{
    // Letter sprites write their own quads; those of later pages are children of their page's batch node.
    for (SpriteBatchNode* batchNode : _batchNodes)
    {
        for (Node* child : batchNode->getChildren())
        {
            if (child->getTag() >= 0)
                child->updateTransform();
        }
    }
}

void Label::drawAllPages()
{
    for (SpriteBatchNode* batchNode : _batchNodes)
    {
        if (TextureAtlas* atlas = batchNode->getTextureAtlas())
            atlas->drawQuads();
    }
}

// Runs when the renderer reaches the command. Uniforms apply to the program in use, so the program
// is bound first; the shadow is drawn before the text so that the letters cover it.
void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/)
{
    // With a single page an empty atlas means nothing to draw. With several pages the first may be
    // empty while later ones hold letters.
    if (!_textureAtlas || (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0))
        return;
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_currentLabelType == LabelType::TTF && _uniformTextColor >= 0)
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    if ((_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW) &&
        _uniformEffectColor >= 0)
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                          _effectColorF.a);
    if (_shadowEnabled && _shadowBlurRadius <= 0)
        drawShadowWithoutBlur();
    // Loaded here and not earlier, because the shadow pass leaves its own transform in these
    // uniforms.
    program->setUniformsForBuiltins(transform);
    updateLetterTransforms();
    drawAllPages();
}

// Reports what onDraw would paint: the state and quad bytes that decide the picture, and the boxes
// it covers. Any new input to onDraw has to be mixed in here too, or a change of it would go
// unnoticed.
void Label::describeDrawing(DrawFootprint& footprint)
{
    if (!_textureAtlas || (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0))
        return;
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    if (!footprint.mixDrawing(*program, _blendFunc, _drawTransform))
        return;
    // As the draw will: the quads then hold this frame's letters. Keyed by their bytes, not the atlases'
    // versions: the shadow's pass recolours them and back every frame.
    updateLetterTransforms();
    footprint.mixValue(_currentLabelType);
    footprint.mixValue(_currLabelEffect);
    footprint.mixValue(_textColorF);
    footprint.mixValue(_effectColorF);
    const bool shadow = _shadowEnabled && _shadowBlurRadius <= 0;
    footprint.mixValue(shadow);
    // The shadow's inputs count only while it is drawn, so changing the settings of a disabled
    // shadow does not alter the footprint.
    if (shadow)
    {
        footprint.mix(_shadowTransform.m, sizeof(_shadowTransform.m));
        footprint.mixValue(_shadowColor3B);
        footprint.mixValue(_shadowOpacity);
        footprint.mixValue(_displayedOpacity);
        footprint.mixValue(_realColor);
    }
    for (SpriteBatchNode* batchNode : _batchNodes)
    {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas == nullptr || atlas->getTotalQuads() <= 0)
            continue;
        const TextureAtlas& quads = *atlas;
        footprint.mix(quads.getQuads(), sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(quads.getTotalQuads()));
        footprint.mixTexture(atlas->getTexture() != nullptr ? atlas->getTexture()->getName() : 0);
        float low[3];
        float high[3];
        if (atlas->getQuadBounds(low, high))
        {
            // The quads are in the label's own space, so the same bounds serve twice, once under
            // each transform.
            footprint.addBox(_drawTransform, low, high);
            if (shadow)
                footprint.addBox(_shadowTransform, low, high);
        }
    }
}

// Expects the label's program to be in use already, and leaves the shadow transform in its
// uniforms for onDraw to replace.
void Label::drawShadowWithoutBlur()
{
    // The same quads, recoloured for the pass and back: no second set of quads is kept.
    const Color3B realColor = _realColor;
    const GLubyte displayedOpacity = _displayedOpacity;
    // Set before setColor, because the recolouring reads the displayed opacity. A shadow opacity
    // of 0.5 on a displayed opacity of 200 gives 100.
    _displayedOpacity = static_cast<GLubyte>(_shadowOpacity * _displayedOpacity);
    setColor(_shadowColor3B);
    getGLProgram()->setUniformsForBuiltins(_shadowTransform);
    updateLetterTransforms();
    drawAllPages();
    // Restored in the same order, opacity before colour, so that the quads are repainted with the
    // label's real opacity.
    _displayedOpacity = displayedOpacity;
    setColor(realColor);
}

// Draws a system-font label: renders the text again if its colour has changed, creates the shadow
// sprite on first use, and visits the shadow before the text so that it lies underneath.
void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags)
{
    // A caller's own font definition keeps its fill colour: comparing it would render the text every frame.
    if (!_compatibleMode && _fontDefinition._fontFillColor != Color3B(_textColor.r, _textColor.g, _textColor.b))
        updateContent();
    if (!_textSprite)
        return;
    if (_shadowEnabled && !_shadowNode)
    {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowNode)
        {
            if (_blendFuncDirty)
                _shadowNode->setBlendFunc(_blendFunc);
            _shadowNode->setAnchorPoint(Vec2::ZERO);
            _shadowNode->setColor(_shadowColor3B);
            _shadowNode->setOpacity(static_cast<GLubyte>(_shadowOpacity * _displayedOpacity));
            _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            Node::addChild(_shadowNode, 0, Node::INVALID_TAG);
        }
    }
    if (_shadowNode)
        _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An empty text returns before the layout, so a dirty label stays dirty until it has text or
    // someone asks for its size.
    if (!_visible || _originalUTF8String.empty() || !isVisitableByVisitingCamera())
        return;
    layoutIfDirty();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_shadowEnabled && _shadowBlurRadius <= 0 && (_shadowDirty || (flags & FLAGS_DIRTY_MASK)))
    {
        // The shadow transform is the node's own transform taken at a shifted position. For a
        // label at (100, 50) with an offset of (2, -2), it is computed at (102, 48), and the
        // position is then put back.
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        _transformDirty = _inverseDirty = true;
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        // Marked dirty again, or the node would keep the cached transform of the shifted position
        // and the text would land on its shadow.
        _transformDirty = _inverseDirty = true;
        _shadowDirty = false;
    }
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_textSprite)
        drawTextSprite(renderer, flags);
    else
        draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// ---- colour and opacity ----

void Label::updateDisplayedOpacity(GLubyte parentOpacity)
{
    // Scales the label's own opacity by the parent's: 200 under a parent of 128 gives 200 * 128 /
    // 255 = 100.4, stored as 100.
    _displayedOpacity = static_cast<GLubyte>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_textSprite)
    {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode)
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<GLubyte>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<GLubyte>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<GLubyte>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    // updateColor paints the quads, but letter sprites write their own quads again before each
    // draw. They need the new colour too, or they would bring the old one back.
    for (SpriteBatchNode* batchNode : _batchNodes)
    {
        for (Node* child : batchNode->getChildren())
        {
            auto* letter = dynamic_cast<Sprite*>(child);
            // Only sprites that belong to this batch node are letters. Page batch nodes and
            // sprites added by a caller are passed over.
            if (letter != nullptr && letter->getBatchNode() == batchNode)
                letter->updateDisplayedColor(_displayedColor);
        }
    }
    if (_textSprite)
    {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode)
            _shadowNode->updateDisplayedColor(_displayedColor);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (isOpacityModifyRGB != _isOpacityModifyRGB)
    {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

// Writes the displayed colour and opacity into all four corners of every quad on every page. It
// works on existing quads only, so alignText calls it again after building new ones.
void Label::updateColor()
{
    // A label that has never had a font atlas has no quads, and its text sprite is coloured by the
    // callers.
    if (!_textureAtlas)
        return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Multiplies the colour by the opacity for premultiplied blending: a channel of 200 at opacity
    // 128 becomes 100, while alpha stays 128.
    if (_isOpacityModifyRGB)
    {
        const float factor = _displayedOpacity / 255.f;
        color.r = static_cast<GLubyte>(color.r * factor);
        color.g = static_cast<GLubyte>(color.g * factor);
        color.b = static_cast<GLubyte>(color.b * factor);
    }
    for (SpriteBatchNode* batchNode : _batchNodes)
    {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (!atlas)
            continue;
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i)
        {
            quads[i].bl.colors = color;
            quads[i].br.colors = color;
            quads[i].tl.colors = color;
            quads[i].tr.colors = color;
            atlas->updateQuad(&quads[i], i);
        }
    }
}

} // namespace engine
