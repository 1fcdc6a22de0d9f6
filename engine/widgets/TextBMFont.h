#pragma once

#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{

class Label;

namespace ui
{

// A widget that shows its text in a bitmap font (a ".fnt" description with its page images). The text can
// be set before the font; it shows once a font has been loaded. Unless the widget ignores its content size,
// the label is stretched to fill it.
class TextBMFont : public Widget
{
public:
    static TextBMFont* create();

    ~TextBMFont() override;

    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    // An empty name is ignored. A font that cannot be loaded is reported and shows nothing until a good
    // one is set; the text is kept.
    void setFntFile(const std::string& fileName);
    const std::string& getFntFile() const { return _fntFileName; }
    bool isFntFileLoaded() const { return _fntFileHasInit; }
    void setString(const std::string& text);
    const std::string& getString() const { return _stringValue; }

    Label* getLabel() const { return _labelBMFontRenderer; }

protected:
    TextBMFont() = default;

    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelBMFontScaleChangedWithSize();

    Label* _labelBMFontRenderer = nullptr; // a protected child
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

} // namespace ui
} // namespace engine
