#pragma once

#include "engine/platform/FontDefinition.h"
#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{

class Label;

namespace ui
{

// A widget that shows one label, in a system font or a TrueType file. Unless the widget ignores its
// content size, the label is stretched to fill it; it can also grow while pressed.
class Text : public Widget
{
public:
    enum class Type : int
    {
        SYSTEM = 0,
        TTF = 1,
    };

    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, int fontSize);

    ~Text() override;

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& text, const std::string& fontName, int fontSize);
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    void setString(const std::string& text);
    const std::string& getString() const;
    // In UTF-16 units of the shown text.
    int getStringLength() const;

    // A name that is an existing file selects that TrueType font; any other name is a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    // The area the label wraps and aligns its text in; (0, 0) for none.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;

    Label* getLabel() const { return _labelRenderer; }

protected:
    Text() = default;

    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override {}
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelScaleChangedWithSize();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr; // a protected child
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

} // namespace ui
} // namespace engine
