#pragma once

#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{

class Sprite;

namespace ui
{

// The widget check box: a box with a cross over it while selected, plus a pressed box and a disabled box
// and cross. A tap released on it toggles the selection and sends SELECTED or UNSELECTED through the
// event callback, after the touch callback's ENDED. Every image is stretched to the check box's size
// unless the size follows the box image.
//
// Image kinds are given as `texType`: 0 an image file, 1 a sprite-frame name.
class CheckBox : public Widget
{
public:
    enum class EventType : int
    {
        SELECTED = 0,
        UNSELECTED = 1,
    };

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, int texType = 0);

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, int texType);

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, int texType = 0);
    // Only the box image sets the content size.
    void loadTextureBackGround(const std::string& backGround, int texType = 0);
    void loadTextureBackGroundSelected(const std::string& backGroundSelected, int texType = 0);
    void loadTextureFrontCross(const std::string& cross, int texType = 0);
    void loadTextureBackGroundDisabled(const std::string& backGroundDisabled, int texType = 0);
    void loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, int texType = 0);

    // Sends no event.
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    Sprite* getRendererBackground() const { return _backGroundBoxRenderer; }
    Sprite* getRendererBackgroundSelected() const { return _backGroundSelectedBoxRenderer; }
    Sprite* getRendererFrontCross() const { return _frontCrossRenderer; }
    Sprite* getRendererBackgroundDisabled() const { return _backGroundBoxDisabledRenderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _frontCrossDisabledRenderer; }

protected:
    CheckBox();

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void sendEvent(EventType type);
    void fitToSize(Sprite* sprite);
    bool hasRenderers() const;

    Sprite* _backGroundBoxRenderer = nullptr;
    Sprite* _backGroundSelectedBoxRenderer = nullptr;
    Sprite* _frontCrossRenderer = nullptr;
    Sprite* _backGroundBoxDisabledRenderer = nullptr;
    Sprite* _frontCrossDisabledRenderer = nullptr;
    bool _isSelected = true;
    int _backGroundTexType = 0;
    int _backGroundSelectedTexType = 0;
    int _frontCrossTexType = 0;
    int _backGroundDisabledTexType = 0;
    int _frontCrossDisabledTexType = 0;
    std::string _backGroundFileName;
    std::string _backGroundSelectedFileName;
    std::string _frontCrossFileName;
    std::string _backGroundDisabledFileName;
    std::string _frontCrossDisabledFileName;
    bool _backGroundBoxRendererAdaptDirty = true;
    bool _backGroundSelectedBoxRendererAdaptDirty = true;
    bool _frontCrossRendererAdaptDirty = true;
    bool _backGroundBoxDisabledRendererAdaptDirty = true;
    bool _frontCrossDisabledRendererAdaptDirty = true;
};

} // namespace ui
} // namespace engine
