#pragma once

#include <string>
#include <unordered_map>

#include "engine/controls/Control.h"

namespace engine
{

class SpriteFrame;

namespace ui
{
class Scale9Sprite;
}

namespace extension
{

// A push button: a title label over a nine-slice background, both chosen per state (falling back to the
// normal state), optionally zoomed while pressed. Its size follows the title plus margins unless a preferred
// size is set.
class ControlButton : public Control
{
public:
    // The tag of the zoom action.
    static constexpr int ZOOM_ACTION_TAG = static_cast<int>(0xC0DE0001u);

    // An empty system-font title over an empty background; null when initialisation fails.
    static ControlButton* create();
    // The title node should be a text label. Null when initialisation fails.
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(ui::Scale9Sprite* backgroundSprite);

    ~ControlButton() override;

    bool init() override;
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);

    // Per-state look. Each setter redoes the layout when it touches the current state.
    virtual std::string getTitleForState(State state) const;
    // An empty title removes the state's own title, so it falls back to the normal one.
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state) const;
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    // Empty when the state's label is not a Label.
    virtual std::string getTitleTTFForState(State state) const;
    virtual void setTitleTTFSizeForState(float size, State state);
    // 0 when the state's label is not a Label.
    virtual float getTitleTTFSizeForState(State state) const;
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual std::string getTitleBMFontForState(State state) const;
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state) const;
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);

    virtual void setMargins(int marginH, int marginV);
    int getVerticalMargin() const { return _marginV; }
    int getHorizontalMargin() const { return _marginH; }

    const std::string& getCurrentTitle() const { return _currentTitle; }
    virtual const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    virtual Node* getTitleLabel() const { return _titleLabel; }
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    // (0, 0) makes the background fit the title again.
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& point);
    bool isPushed() const { return _isPushed; }
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }

    // Control
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    // Sets the state to highlighted or normal and zooms when asked to.
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // Node: the button and every per-state title and background.
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    std::string getDescription() const override;

protected:
    ControlButton();

    bool _isPushed = false;
    bool _parentInited = false;
    bool _doesAdjustBackgroundImage = false;
    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B::WHITE;
    Node* _titleLabel = nullptr;
    ui::Scale9Sprite* _backgroundSprite = nullptr;
    Size _preferredSize;
    bool _zoomOnTouchDown = false;
    float _scaleRatio = 1.0f;
    Vec2 _labelAnchorPoint;
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    // Retained; every entry is also a child.
    std::unordered_map<int, Node*> _titleLabelDispatchTable;
    std::unordered_map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable;
    int _marginV = 2;
    int _marginH = 8;
};

} // namespace extension
} // namespace engine
