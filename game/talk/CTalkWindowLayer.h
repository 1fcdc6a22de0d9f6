#pragma once

#include "game/ui/CLayoutLayer.h"

#include <string>

namespace engine
{
class Label;
class Layer;
class Sprite;
namespace extension
{
class ControlButton;
}
} // namespace engine

class CTalkWindow;

// The talk window's layout "CTalkWindow": the frame with the speaker's name and the typed text, the continue
// arrow, the next button and a selection row that no talk uses (hidden for good).
class CTalkWindowLayer : public CLayoutLayer<CTalkWindowLayer>
{
public:
    static constexpr float kScaleSeconds = 0.1f;
    static constexpr int kFontSize = 34;

    ~CTalkWindowLayer() override;

    virtual CTalkWindow* getWindow() const { return mpWindow; }
    virtual void setWindow(CTalkWindow* window) { mpWindow = window; }

    // Shows the speaker's name; the node keeps its own name.
    void setName(const std::string& name) override;
    // The name stands right of a portrait on the frame's top left (where the layout puts it); without one,
    // over the text's first column.
    void placeName(bool besidePortrait);

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void onNextButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onSelectionButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    void setupArrow();
    void show(bool animated);
    void dismiss(bool animated);
    // The text to type; laid out once, then revealed by setTextCount.
    void setText(const std::string& text);
    // Shows the first n characters (UTF-16 units) of the text.
    void setTextCount(unsigned n);
    // The characters of the text (UTF-16 units, line breaks included).
    unsigned getTextLength() const { return mTextLength; }
    const std::string& getText() const { return mText; }
    unsigned getShownCount() const { return mShownCount; }
    bool isReady() const { return mReady; }

    engine::Layer* mpWindowLayer = nullptr;
    engine::Layer* mpFadeLayer = nullptr;
    engine::Label* mpTextLabel = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::extension::ControlButton* mpNextButton = nullptr;
    engine::Node* mpCharacterNode = nullptr;
    engine::Sprite* mpArrow = nullptr;
    engine::Layer* mpSelectionLayer = nullptr;
    engine::Label* mpSelectionLabel = nullptr;
    engine::extension::ControlButton* mpSelectionButton = nullptr;
    engine::Sprite* mpSelectionArrow = nullptr;

private:
    void setLetterVisible(unsigned index, bool visible);

    CTalkWindow* mpWindow = nullptr;
    float mNameBesidePortraitX = 0.0f;
    std::string mText;
    bool mReady = false;
    unsigned mTextLength = 0;
    unsigned mShownCount = 0;
    // Whether the label hands out its letters: then typing hides and shows them instead of laying out again.
    bool mRevealByLetters = false;
};
