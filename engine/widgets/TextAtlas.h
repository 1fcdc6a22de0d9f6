#pragma once

#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{

class Label;

namespace ui
{

// A widget that shows its text from a char map: an image of equal cells, one per character code from a
// first character on. Unless the widget ignores its content size, the label is stretched to fill it.
class TextAtlas : public Widget
{
public:
    static TextAtlas* create();

    ~TextAtlas() override;

    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    // The first byte of `startCharMap` is the code of the first cell (0 for an empty text). A char map that
    // cannot be loaded is reported and shows nothing; the five values are kept.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                     int itemHeight, const std::string& startCharMap);
    void setString(const std::string& value);
    const std::string& getString() const { return _stringValue; }
    const std::string& getCharMapFile() const { return _charMapFileName; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    const std::string& getStartCharMap() const { return _startCharMap; }

    Label* getLabel() const { return _labelAtlasRenderer; }

protected:
    TextAtlas() = default;

    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelAtlasScaleChangedWithSize();

    Label* _labelAtlasRenderer = nullptr; // a protected child
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
    bool _charMapLoaded = false;
};

} // namespace ui
} // namespace engine
