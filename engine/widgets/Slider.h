#pragma once

#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{

class Sprite;

namespace ui
{

class Scale9Sprite;

// The widget slider: a bar, a progress image covering it from the left up to the value, and a ball (normal,
// pressed and disabled forms) at the value. The value is a whole percentage 0..100. Only the ball takes
// touches; a touch that starts on it sets the value from the finger's x along the bar, on the touch and on
// every move, and sends ON_PERCENTAGE_CHANGED each time.
//
// Image kinds are given as `texType`: 0 an image file, 1 a sprite-frame name.
class Slider : public Widget
{
public:
    enum class EventType : int
    {
        ON_PERCENTAGE_CHANGED = 0,
    };

    static Slider* create();

    std::string getDescription() const override;
    bool init() override;

    // A name equal to the last one is loaded again.
    void loadBarTexture(const std::string& fileName, int texType = 0);
    void loadProgressBarTexture(const std::string& fileName, int texType = 0);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                              const std::string& disabled, int texType = 0);
    void loadSlidBallTextureNormal(const std::string& normal, int texType = 0);
    void loadSlidBallTexturePressed(const std::string& pressed, int texType = 0);
    void loadSlidBallTextureDisabled(const std::string& disabled, int texType = 0);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetsProgressBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRenderer() const { return _capInsetsProgressBarRenderer; }

    // Clamped to 0..100; sends no event.
    void setPercent(int percent);
    int getPercent() const { return _percent; }

    // The ball is the hit area.
    bool hitTest(const Vec2& point) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    Scale9Sprite* getBarRenderer() const { return _barRenderer; }
    Scale9Sprite* getProgressBarRenderer() const { return _progressBarRenderer; }
    Node* getSlidBallRenderer() const { return _slidBallRenderer; }
    Sprite* getSlidBallNormalRenderer() const { return _slidBallNormalRenderer; }
    Sprite* getSlidBallPressedRenderer() const { return _slidBallPressedRenderer; }
    Sprite* getSlidBallDisabledRenderer() const { return _slidBallDisabledRenderer; }
    float getBarLength() const { return _barLength; }

protected:
    Slider();

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    bool hasRenderers() const;
    // The percentage for an x in node space, truncated toward zero; the stored one on a bar without length.
    int percentForPosition(float x) const;
    void setPercentFromTouch(const Vec2& worldPoint);
    void percentChangedEvent();
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    void loadBall(Sprite* ball, const std::string& name, int texType);

    Scale9Sprite* _barRenderer = nullptr;
    Scale9Sprite* _progressBarRenderer = nullptr;
    Size _progressBarTextureSize;
    Sprite* _slidBallNormalRenderer = nullptr;
    Sprite* _slidBallPressedRenderer = nullptr;
    Sprite* _slidBallDisabledRenderer = nullptr;
    Node* _slidBallRenderer = nullptr;
    float _barLength = 0.0f;
    int _percent = 0;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    int _barTexType = 0;
    int _progressBarTexType = 0;
    int _ballNTexType = 0;
    int _ballPTexType = 0;
    int _ballDTexType = 0;
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
};

} // namespace ui
} // namespace engine
