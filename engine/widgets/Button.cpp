/*
 * Shows a button as three stacked state images with a title above them, and picks the visible
 * image from the press state. Loading an image records its natural size, and loads and size
 * changes only mark the images dirty; adaptRenderers later fits each one to the content size. The
 * fit stores scale factors that the press handlers use as the resting size to zoom from and return
 * to. Without a pressed image, the press look is a zoom of the normal image and title, or a tint
 * of the normal image in nine-slice mode. With _unifySize set, the button's size comes from title
 * and image together, or from the custom size when sliced.
 */
#include "engine/widgets/Button.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/widgets/Helper.h"
#include "engine/widgets/Scale9Sprite.h"

#include <algorithm>
#include <new>

namespace engine
{
namespace ui
{

namespace
{

// The title has the higher order, so it is drawn over the images.
constexpr int kImageZOrder = -2;
constexpr int kTitleZOrder = -1;
constexpr int kRendererTag = -1;
const Color3B kPressedTint(166, 166, 166);
const Color3B kNormalTint(255, 255, 255);

// An axis of the insets that does not fit the texture is dropped, so the slicing never reads outside it.
Rect restrictCapInsets(const Rect& capInsets, const Size& textureSize)
{
    // Each axis is judged alone: a 40 x 10 inset on a 32 x 32 texture loses its x and width but
    // keeps its y and height. A texture size of 0 x 0 drops every positive inset, so insets only
    // last when they are set after the image is loaded.
    Rect rect = capInsets;
    if (rect.size.width > textureSize.width)
    {
        rect.origin.x = 0.0f;
        rect.size.width = 0.0f;
    }
    if (rect.size.height > textureSize.height)
    {
        rect.origin.y = 0.0f;
        rect.size.height = 0.0f;
    }
    return rect;
}

} // namespace

Button::Button()
{
    setTouchEnabled(true);
}

Button* Button::create()
{
    auto* button = new (std::nothrow) Button();
    // A button whose init fails is deleted here and the caller gets null, so a returned button has
    // its renderers.
    if (button != nullptr && button->init())
    {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button* Button::create(const std::string& normalImage, const std::string& pressedImage,
                       const std::string& disabledImage, int texType)
{
    auto* button = new (std::nothrow) Button();
    if (button != nullptr && button->init(normalImage, pressedImage, disabledImage, texType))
    {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

std::string Button::getDescription() const
{
    return "Button";
}

bool Button::init()
{
    // The renderers are checked only once the base init has succeeded.
    return Widget::init() && hasRenderers();
}

bool Button::init(const std::string& normalImage, const std::string& pressedImage,
                  const std::string& disabledImage, int texType)
{
    // The renderers must exist before textures are loaded into them. An image that fails to load
    // does not fail the init, since loadTextures reports nothing.
    if (!init())
    {
        return false;
    }
    loadTextures(normalImage, pressedImage, disabledImage, texType);
    return true;
}

void Button::initRenderer()
{
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisableRenderer = Scale9Sprite::create();
    _titleRenderer = Label::create();
    // Checked before first use, as the calls below dereference all four renderers.
    if (!hasRenderers())
    {
        // init answers false and the factory drops the button.
        log("Button: cannot create its renderers");
        return;
    }
    // The images start out unsliced; setScale9Enabled switches all three together.
    _buttonNormalRenderer->setScale9Enabled(false);
    _buttonClickedRenderer->setScale9Enabled(false);
    _buttonDisableRenderer->setScale9Enabled(false);
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));

    // The images share one order and tag; visibility, not order, decides which one is seen.
    addProtectedChild(_buttonNormalRenderer, kImageZOrder, kRendererTag);
    addProtectedChild(_buttonClickedRenderer, kImageZOrder, kRendererTag);
    addProtectedChild(_buttonDisableRenderer, kImageZOrder, kRendererTag);
    addProtectedChild(_titleRenderer, kTitleZOrder, kRendererTag);
}

// ---- images ----

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          int texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(pressed, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, int texType)
{
    // An empty name keeps the current image, and a repeated request for the same file and kind
    // costs nothing. The name is recorded before the load, so an image that failed is not tried
    // again under the same name and kind.
    if (normal.empty() || (_normalFileName == normal && _normalTexType == texType))
    {
        return;
    }
    _normalFileName = normal;
    _normalTexType = texType;
    Helper::loadTextureByKind(_buttonNormalRenderer, normal, texType, "Button");
    // A renderer without a sprite after the call means that the load failed.
    const bool loaded = _buttonNormalRenderer->getSprite() != nullptr;
    // The natural size is kept because it later divides the content size when fitting and limits
    // the cap insets.
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    reapplyColorAndOpacity();

    // In unified mode the button grows to the larger of title and image, except when sliced, where
    // the custom size rules. Otherwise the image size alone is passed on.
    if (_unifySize)
    {
        if (!_scale9Enabled)
        {
            updateContentSizeWithTextureSize(getNormalSize());
        }
    }
    else
    {
        updateContentSizeWithTextureSize(_normalTextureSize);
    }
    _normalTextureLoaded = loaded;
    // The fitting itself waits for adaptRenderers, so several changes in a row cost one pass.
    _normalTextureAdaptDirty = true;
}

// Unlike the normal image, this one never changes the button's size; it is fitted to the size the
// button already has.
void Button::loadTexturePressed(const std::string& pressed, int texType)
{
    if (pressed.empty() || (_clickedFileName == pressed && _pressedTexType == texType))
    {
        return;
    }
    _clickedFileName = pressed;
    _pressedTexType = texType;
    // A pressed image that failed to load must not replace the zoom look with nothing.
    Helper::loadTextureByKind(_buttonClickedRenderer, pressed, texType, "Button");
    const bool loaded = _buttonClickedRenderer->getSprite() != nullptr;
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    reapplyColorAndOpacity();
    // This flag selects the press look: set, the images are swapped; unset, the normal image is
    // zoomed or tinted.
    _pressedTextureLoaded = loaded;
    _pressedTextureAdaptDirty = true;
}

// Follows the same steps as the pressed image and likewise leaves the button's size alone.
void Button::loadTextureDisabled(const std::string& disabled, int texType)
{
    if (disabled.empty() || (_disabledFileName == disabled && _disabledTexType == texType))
    {
        return;
    }
    _disabledFileName = disabled;
    _disabledTexType = texType;
    Helper::loadTextureByKind(_buttonDisableRenderer, disabled, texType, "Button");
    const bool loaded = _buttonDisableRenderer->getSprite() != nullptr;
    _disabledTextureSize = _buttonDisableRenderer->getContentSize();
    reapplyColorAndOpacity();
    _disabledTextureLoaded = loaded;
    _disabledTextureAdaptDirty = true;
}

// ---- nine-slice mode and insets ----

void Button::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
    {
        return;
    }
    _scale9Enabled = enabled;
    setRendererScale9Enabled(_buttonNormalRenderer, enabled);
    setRendererScale9Enabled(_buttonClickedRenderer, enabled);
    setRendererScale9Enabled(_buttonDisableRenderer, enabled);
    adaptSizeToScale9(_scale9Enabled, _prevIgnoreSize);

    // The inset setters reach the renderers only in nine-slice mode, so values stored while it was
    // off have to be handed over now.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);

    // The remembered style is dropped before the brightness is set again, because the press look
    // differs between the modes: a tint when sliced, a zoom otherwise.
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::setCapInsets(const Rect& capInsets)
{
    // Each image limits the insets by its own texture, so one rectangle can end up different for
    // the three states.
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    // The limited rectangle is what is stored; the requested one is not kept, so a larger texture
    // loaded later does not bring it back.
    _capInsetsNormal = restrictCapInsets(capInsets, _normalTextureSize);
    if (_scale9Enabled)
    {
        _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
    }
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    _capInsetsPressed = restrictCapInsets(capInsets, _pressedTextureSize);
    if (_scale9Enabled)
    {
        _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
    }
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    _capInsetsDisabled = restrictCapInsets(capInsets, _disabledTextureSize);
    if (_scale9Enabled)
    {
        _buttonDisableRenderer->setCapInsets(_capInsetsDisabled);
    }
}

// ---- size ----

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // In unified mode the request itself is not used; the size is worked out again instead.
    if (_unifySize)
    {
        updateContentSize();
        return;
    }
    // A sliced button always keeps its custom size.
    ignoreContentAdaptUnlessScale9(ignore, _scale9Enabled, _prevIgnoreSize);
}

void Button::updateContentSize()
{
    if (_unifySize)
    {
        // The explicit Node call runs no override, so onSizeChanged is called by hand to centre
        // the title and mark the images for fitting.
        Node::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
        return;
    }
    // With a custom size there is nothing to do: a new title or font must not change it.
    if (_ignoreSize)
    {
        setContentSize(getVirtualRendererSize());
    }
}

Size Button::getNormalSize() const
{
    Size titleSize;
    if (_titleRenderer != nullptr)
    {
        titleSize = _titleRenderer->getContentSize();
    }
    Size imageSize;
    if (_buttonNormalRenderer != nullptr)
    {
        imageSize = _buttonNormalRenderer->getContentSize();
    }
    // Each axis takes its own maximum: a 120 x 20 title over an 80 x 40 image gives 120 x 40.
    return Size(std::max(titleSize.width, imageSize.width), std::max(titleSize.height, imageSize.height));
}

Size Button::getVirtualRendererSize() const
{
    if (_unifySize)
    {
        return getNormalSize();
    }
    // A button with text but no loaded image takes the title's size. Once an image is loaded its
    // size counts, even if the title is wider.
    if (!_normalTextureLoaded && _titleRenderer != nullptr && !_titleRenderer->getString().empty())
    {
        return _titleRenderer->getContentSize();
    }
    return _normalTextureSize;
}

Node* Button::getVirtualRenderer()
{
    // Being disabled outranks the press style. A bright button whose style is NONE has no current
    // renderer, so callers must expect null.
    if (!_bright)
    {
        return _buttonDisableRenderer;
    }
    switch (_brightStyle)
    {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    case BrightStyle::NONE:
        break;
    }
    return nullptr;
}

void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    // The title may not exist yet when the size changes.
    if (_titleRenderer != nullptr)
    {
        _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    }
    // All three images depend on the content size, including the hidden ones, which must fit when
    // they are next shown.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::adaptRenderers()
{
    // Each flag is cleared after its fit, so an image is fitted again only after a load, a mode
    // switch or a size change.
    if (_normalTextureAdaptDirty)
    {
        normalTextureScaleChangedWithSize();
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty)
    {
        pressedTextureScaleChangedWithSize();
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty)
    {
        disabledTextureScaleChangedWithSize();
        _disabledTextureAdaptDirty = false;
    }
}

// Fits one state image to the button and reports the factors through scaleX and scaleY, which the
// press handlers read later.
void Button::fitStateImage(Scale9Sprite* renderer, const Size& textureSize, float& scaleX, float& scaleY)
{
    if (!_ignoreSize || _unifySize)
    {
        if (_scale9Enabled)
        {
            // Slicing stretches the image through its preferred size, so the scale stays at 1 and
            // the borders are not distorted.
            renderer->setPreferredSize(_contentSize);
            scaleX = 1.0f;
            scaleY = 1.0f;
            renderer->setScale(1.0f, 1.0f);
        }
        else
        {
            // An image without a size would cause a division by zero. The stored factors and the
            // position stay as they were.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
            {
                renderer->setScale(1.0f);
                return;
            }
            // A 200 x 50 button with a 100 x 100 texture gets the factors 2 and 0.5.
            scaleX = _contentSize.width / textureSize.width;
            scaleY = _contentSize.height / textureSize.height;
            renderer->setScale(scaleX, scaleY);
        }
    }
    else if (!_scale9Enabled)
    {
        renderer->setScale(1.0f);
        scaleX = 1.0f;
        scaleY = 1.0f;
    }
    renderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

void Button::normalTextureScaleChangedWithSize()
{
    fitStateImage(_buttonNormalRenderer, _normalTextureSize, _normalTextureScaleXInSize,
                  _normalTextureScaleYInSize);
}

void Button::pressedTextureScaleChangedWithSize()
{
    fitStateImage(_buttonClickedRenderer, _pressedTextureSize, _pressedTextureScaleXInSize,
                  _pressedTextureScaleYInSize);
}

// Does the same fit as fitStateImage but stores no factors, since the disabled image takes no part
// in the press zoom.
void Button::disabledTextureScaleChangedWithSize()
{
    if (!_ignoreSize || _unifySize)
    {
        if (_scale9Enabled)
        {
            _buttonDisableRenderer->setScale(1.0f);
            _buttonDisableRenderer->setPreferredSize(_contentSize);
        }
        else
        {
            if (_disabledTextureSize.width <= 0.0f || _disabledTextureSize.height <= 0.0f)
            {
                _buttonDisableRenderer->setScale(1.0f);
                return;
            }
            _buttonDisableRenderer->setScale(_contentSize.width / _disabledTextureSize.width,
                                             _contentSize.height / _disabledTextureSize.height);
        }
    }
    else if (!_scale9Enabled)
    {
        _buttonDisableRenderer->setScale(1.0f);
    }
    _buttonDisableRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

// ---- press look ----

void Button::onPressStateChangedToNormal()
{
    if (!hasRenderers())
    {
        return;
    }
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(false);
    // With a pressed image the press only swaps visibility, so there is no zoom or tint to undo.
    if (_pressedTextureLoaded)
    {
        return;
    }
    if (_scale9Enabled)
    {
        // White takes back the tint that the pressed state applied.
        _buttonNormalRenderer->setColor(kNormalTint);
        return;
    }
    // A running action could go on changing the scale after it is set below.
    _buttonNormalRenderer->stopAllActions();
    // The resting scale is the fitted one, not 1: an image fitted at 2 by 0.5 must return to
    // exactly that.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _titleRenderer->stopAllActions();
    // In unified mode the title keeps its natural size, since it helped to determine the button's
    // size; otherwise it follows the image's scale.
    if (_unifySize)
    {
        _titleRenderer->setScale(1.0f, 1.0f);
    }
    else
    {
        _titleRenderer->setScale(_buttonNormalRenderer->getScaleX(), _buttonNormalRenderer->getScaleY());
    }
}

void Button::onPressStateChangedToPressed()
{
    if (!hasRenderers())
    {
        return;
    }
    // With its own image the pressed state needs no further effect, so the title is left alone.
    if (_pressedTextureLoaded)
    {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisableRenderer->setVisible(false);
        return;
    }
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(true);
    _buttonDisableRenderer->setVisible(false);
    // A sliced image is darkened instead of zoomed, and the title does not change.
    if (_scale9Enabled)
    {
        _buttonNormalRenderer->setColor(kPressedTint);
        return;
    }
    _buttonNormalRenderer->stopAllActions();
    // The zoom is added, not multiplied: with a zoom of 0.1 a factor of 0.5 becomes 0.6, a fifth
    // larger, while 2 becomes 2.1, only a twentieth larger.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize + _zoomScale,
                                    _normalTextureScaleYInSize + _zoomScale);
    _titleRenderer->stopAllActions();
    if (_unifySize)
    {
        _titleRenderer->setScale(1.0f + _zoomScale, 1.0f + _zoomScale);
    }
    else
    {
        _titleRenderer->setScale(_normalTextureScaleXInSize + _zoomScale,
                                 _normalTextureScaleYInSize + _zoomScale);
    }
}

void Button::onPressStateChangedToDisabled()
{
    if (!hasRenderers())
    {
        return;
    }
    _buttonNormalRenderer->setVisible(false);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(true);
    // Takes back a zoom left by a press, so the hidden images have their fitted scale when they
    // are shown again.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

// ---- title ----

void Button::setTitleText(const std::string& text)
{
    // The same text is skipped, which saves a new layout.
    if (text == _titleRenderer->getString())
    {
        return;
    }
    _titleRenderer->setString(text);
    // The title's size can determine the button's, in unified mode or when no image is loaded.
    updateContentSize();
}

const std::string& Button::getTitleText() const
{
    return _titleRenderer->getString();
}

void Button::setTitleColor(const Color3B& color)
{
    _titleRenderer->setColor(color);
}

const Color3B& Button::getTitleColor() const
{
    return _titleRenderer->getColor();
}

void Button::setTitleFontSize(float size)
{
    // Sizes come from layout files too; one out of int's range (or NaN) must not reach the integer size.
    size = Label::fontSizeInRange(size);
    // Type 0 is a system font and type 1 a font file; each takes its size by a different route.
    if (_fontType == 0)
    {
        _titleRenderer->setSystemFontSize(size);
    }
    else
    {
        TTFConfig config = _titleRenderer->getTTFConfig();
        // The file font takes whole sizes only, so 24.7 becomes 24.
        config.fontSize = static_cast<int>(size);
        _titleRenderer->setTTFConfig(config);
    }
    updateContentSize();
    // Kept for setTitleFontName, which applies it again when the font changes.
    _fontSize = static_cast<int>(size);
}

void Button::setTitleFontName(const std::string& fontName)
{
    // The name is first tried as a file; if there is none, it is taken as a system font name.
    if (FileUtils::getInstance()->isFileExist(fontName))
    {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        // The size is carried over, because the title's font configuration may not hold the size
        // that was set for a system font.
        config.fontSize = _fontSize;
        _titleRenderer->setTTFConfig(config);
        _fontType = 1;
    }
    else
    {
        _titleRenderer->setSystemFontName(fontName);
        // A refresh is requested only when the title leaves a font file for a system font.
        if (_fontType == 1)
        {
            _titleRenderer->requestSystemFontRefresh();
        }
        _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
        _fontType = 0;
    }
    _fontName = fontName;
    updateContentSize();
}

// ---- cloning ----

Widget* Button::createCloneInstance()
{
    return Button::create();
}

void Button::copySpecialProperties(Widget* model)
{
    auto* button = dynamic_cast<Button*>(model);
    // A model of another type is ignored, and the clone keeps its defaults.
    if (button == nullptr)
    {
        return;
    }
    _prevIgnoreSize = button->_prevIgnoreSize;
    // The order matters: insets are limited by the texture sizes, so the images are loaded before
    // the insets are copied. Set earlier, they would be cut to zero against empty textures.
    setScale9Enabled(button->_scale9Enabled);
    loadTextureNormal(button->_normalFileName, button->_normalTexType);
    loadTexturePressed(button->_clickedFileName, button->_pressedTexType);
    loadTextureDisabled(button->_disabledFileName, button->_disabledTexType);
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    setTitleText(button->getTitleText());
    // The name comes first because it decides the kind of font; the size is then applied to that
    // kind.
    setTitleFontName(button->_fontName);
    setTitleFontSize(static_cast<float>(button->_fontSize));
    setTitleColor(button->getTitleColor());
    _zoomScale = button->_zoomScale;
}

} // namespace ui
} // namespace engine
