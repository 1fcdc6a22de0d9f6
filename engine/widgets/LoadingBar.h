#pragma once

#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{
namespace ui
{

class Scale9Sprite;

// The widget progress bar: one image cut to a percentage of its length, growing from the left edge or (the
// image mirrored) from the right edge. Plain, the cut shrinks the image's texture rectangle; sliced, it
// shrinks the slices' preferred width.
//
// Image kinds are given as `texType`: 0 an image file, 1 a sprite-frame name.
class LoadingBar : public Widget
{
public:
    enum class Direction : int
    {
        LEFT = 0,
        RIGHT = 1,
    };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0.0f);
    static LoadingBar* create(const std::string& textureName, int texType, float percentage = 0.0f);

    std::string getDescription() const override;
    bool init() override;

    // Nothing for an empty name; the same name loads again.
    void loadTexture(const std::string& texture, int texType = 0);

    void setDirection(Direction direction);
    // The layout files give the direction as a plain number.
    void setDirection(int direction) { setDirection(static_cast<Direction>(direction)); }
    Direction getDirection() const { return _direction; }

    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return _percent; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }

    Scale9Sprite* getBarRenderer() const { return _barRenderer; }
    float getTotalLength() const { return _totalLength; }

protected:
    LoadingBar() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // Cuts the image to the stored percentage.
    void updateProgressBar();
    void barRendererScaleChangedWithSize();
    void setInnerSpriteFlipped(bool flipped);

    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Scale9Sprite* _barRenderer = nullptr;
    int _renderBarTexType = 0;
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty = true;
};

} // namespace ui
} // namespace engine
