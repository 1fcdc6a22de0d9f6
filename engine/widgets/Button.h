#pragma once

#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{

class Label;

namespace ui
{

class Scale9Sprite;

// The widget push button: a normal, a pressed and a disabled image (each a nine-slice sprite used plain or
// sliced) under a centred title. Without a pressed image the normal image and the title grow by the zoom
// step while the finger is down (or, sliced, turn grey). Taps reach listeners through the touch callback.
//
// Image kinds are given as `texType`: 0 an image file, 1 a sprite-frame name.
class Button : public Widget
{
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& pressedImage = "",
                          const std::string& disabledImage = "", int texType = 0);

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& pressedImage,
                      const std::string& disabledImage, int texType);

    // An empty name leaves that image as it was.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      int texType = 0);
    void loadTextureNormal(const std::string& normal, int texType = 0);
    void loadTexturePressed(const std::string& pressed, int texType = 0);
    void loadTextureDisabled(const std::string& disabled, int texType = 0);

    // Insets are kept only where they fit the image's texture (an axis that does not fit is dropped).
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // The larger of the title and the normal image on each axis.
    Size getNormalSize() const;

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return static_cast<float>(_fontSize); }
    // An existing file is taken as a TrueType font; any other name as a system font.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return _fontName; }

    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisableRenderer; }
    Label* getTitleRenderer() const { return _titleRenderer; }

protected:
    Button();

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void updateContentSize();
    // Fits one state's image to the button and keeps the scale it took; an image without size keeps
    // its own scale and place.
    void fitStateImage(Scale9Sprite* renderer, const Size& textureSize, float& scaleX, float& scaleY);
    bool hasRenderers() const
    {
        return _buttonNormalRenderer != nullptr && _buttonClickedRenderer != nullptr &&
               _buttonDisableRenderer != nullptr && _titleRenderer != nullptr;
    }
    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();

    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisableRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    float _zoomScale = 0.1f;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    int _normalTexType = 0;
    int _pressedTexType = 0;
    int _disabledTexType = 0;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    float _normalTextureScaleXInSize = 1.0f;
    float _normalTextureScaleYInSize = 1.0f;
    float _pressedTextureScaleXInSize = 1.0f;
    float _pressedTextureScaleYInSize = 1.0f;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    int _fontType = 0;
};

} // namespace ui
} // namespace engine
