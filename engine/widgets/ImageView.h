#pragma once

#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{
namespace ui
{

class Scale9Sprite;

// The widget that shows one image, from a file or a cached sprite frame, stretched as a whole or sliced by
// cap insets.
//
// Image kinds are given as `texType`: 0 an image file, 1 a sprite-frame name.
class ImageView : public Widget
{
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, int texType = 0);

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& imageFileName, int texType);

    // Nothing for an empty name, or the name and kind already shown.
    void loadTexture(const std::string& fileName, int texType = 0);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Kept, and used from the moment nine-slice mode is on.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _imageTextureSize; }

    Scale9Sprite* getImageRenderer() const { return _imageRenderer; }

protected:
    ImageView() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void imageTextureScaleChangedWithSize();

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer = nullptr;
    std::string _textureFile;
    int _imageTexType = 0;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
};

} // namespace ui
} // namespace engine
