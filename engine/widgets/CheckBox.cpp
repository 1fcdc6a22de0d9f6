/*
 * Builds a toggle out of five sprites in one widget and shows or hides them to match the press
 * state and the selection flag. Creation goes through Widget::init(), which has to reach
 * initRenderer() before images can be loaded into the sprites. Loading an image or changing the
 * size only marks sprites as dirty; adaptRenderers() later fits the marked ones to the content
 * size. A release on the box flips _isSelected, updates the cross and then reports the new state
 * through the event callback.
 */
#include "engine/widgets/CheckBox.h"

#include "engine/core/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Helper.h"

#include <new>

namespace engine
{
namespace ui
{

namespace
{

// The five sprites share one z order and one tag, so a lookup by tag cannot tell them apart; the
// member pointers are the way to reach a particular one.
constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

} // namespace

CheckBox::CheckBox()
{
    setTouchEnabled(true);
}

CheckBox* CheckBox::create()
{
    auto* box = new (std::nothrow) CheckBox();
    if (box != nullptr && box->init())
    {
        box->autorelease();
        return box;
    }
    // The box is not yet autoreleased here, so a failed init() has to be undone by a direct
    // delete. Deleting null is harmless, which covers a failed allocation too.
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, int texType)
{
    auto* box = new (std::nothrow) CheckBox();
    if (box != nullptr &&
        box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType))
    {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

std::string CheckBox::getDescription() const
{
    return "CheckBox";
}

// True only when the whole set exists. The press-look methods rely on this one check before they
// touch several sprites, and init() turns a partial set into a failed creation.
bool CheckBox::hasRenderers() const
{
    return _backGroundBoxRenderer != nullptr && _backGroundSelectedBoxRenderer != nullptr &&
           _frontCrossRenderer != nullptr && _backGroundBoxDisabledRenderer != nullptr &&
           _frontCrossDisabledRenderer != nullptr;
}

bool CheckBox::init()
{
    if (!Widget::init() || !hasRenderers())
    {
        return false;
    }
    // The field starts as true, so the first init() takes this branch and brings the flag and the
    // cross to "not selected" together. Clearing only the flag would leave a later
    // setSelected(false) returning early with the cross still as it was.
    if (_isSelected)
    {
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
    }
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected,
                    const std::string& cross, const std::string& backGroundDisabled,
                    const std::string& frontCrossDisabled, int texType)
{
    if (!init())
    {
        return false;
    }
    // Images come last because the loaders use the sprites without a null check; the init() above
    // has already proved that they exist.
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void CheckBox::initRenderer()
{
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    // If one sprite is missing, none is attached. The method cannot return an error, so init()
    // finds out by calling hasRenderers() again.
    if (!hasRenderers())
    {
        log("CheckBox: cannot create its renderers");
        return;
    }
    // With equal z orders, only the order of adding sets the sprites apart, so each cross is added
    // after the box it lies over.
    addProtectedChild(_backGroundBoxRenderer, kRendererZOrder, kRendererTag);
    addProtectedChild(_backGroundSelectedBoxRenderer, kRendererZOrder, kRendererTag);
    addProtectedChild(_frontCrossRenderer, kRendererZOrder, kRendererTag);
    addProtectedChild(_backGroundBoxDisabledRenderer, kRendererZOrder, kRendererTag);
    addProtectedChild(_frontCrossDisabledRenderer, kRendererZOrder, kRendererTag);
}

// ---- images ----

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, int texType)
{
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

// Skips an empty name, and also a name already in use with the same kind. The same name with
// another texType is loaded again, since it then refers to a different source.
void CheckBox::loadTextureBackGround(const std::string& backGround, int texType)
{
    if (backGround.empty() || (_backGroundFileName == backGround && _backGroundTexType == texType))
    {
        return;
    }
    _backGroundFileName = backGround;
    _backGroundTexType = texType;
    Helper::loadTextureByKind(_backGroundBoxRenderer, backGround, texType, "CheckBox");
    reapplyColorAndOpacity();
    // Has to follow the load, because it reads the size of the sprite that was just given its new
    // texture.
    updateContentSizeWithTextureSize(_backGroundBoxRenderer->getContentSize());
    // Set explicitly because a new image of the same size need not change the content size, and
    // then onSizeChanged() could not be counted on to mark it.
    _backGroundBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundSelected(const std::string& backGroundSelected, int texType)
{
    if (backGroundSelected.empty() ||
        (_backGroundSelectedFileName == backGroundSelected && _backGroundSelectedTexType == texType))
    {
        return;
    }
    _backGroundSelectedFileName = backGroundSelected;
    _backGroundSelectedTexType = texType;
    Helper::loadTextureByKind(_backGroundSelectedBoxRenderer, backGroundSelected, texType, "CheckBox");
    reapplyColorAndOpacity();
    // Only this sprite needs refitting: a pressed image leaves the content size alone, so the
    // other four keep their scale and position.
    _backGroundSelectedBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCross(const std::string& cross, int texType)
{
    if (cross.empty() || (_frontCrossFileName == cross && _frontCrossTexType == texType))
    {
        return;
    }
    _frontCrossFileName = cross;
    _frontCrossTexType = texType;
    Helper::loadTextureByKind(_frontCrossRenderer, cross, texType, "CheckBox");
    reapplyColorAndOpacity();
    _frontCrossRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& backGroundDisabled, int texType)
{
    if (backGroundDisabled.empty() ||
        (_backGroundDisabledFileName == backGroundDisabled && _backGroundDisabledTexType == texType))
    {
        return;
    }
    _backGroundDisabledFileName = backGroundDisabled;
    _backGroundDisabledTexType = texType;
    Helper::loadTextureByKind(_backGroundBoxDisabledRenderer, backGroundDisabled, texType, "CheckBox");
    reapplyColorAndOpacity();
    _backGroundBoxDisabledRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, int texType)
{
    if (frontCrossDisabled.empty() ||
        (_frontCrossDisabledFileName == frontCrossDisabled && _frontCrossDisabledTexType == texType))
    {
        return;
    }
    _frontCrossDisabledFileName = frontCrossDisabled;
    _frontCrossDisabledTexType = texType;
    Helper::loadTextureByKind(_frontCrossDisabledRenderer, frontCrossDisabled, texType, "CheckBox");
    reapplyColorAndOpacity();
    _frontCrossDisabledRendererAdaptDirty = true;
}

// ---- selection ----

void CheckBox::setSelected(bool selected)
{
    // The early return relies on the flag and the cross having been changed together everywhere
    // else.
    if (selected == _isSelected)
    {
        return;
    }
    _isSelected = selected;
    _frontCrossRenderer->setVisible(selected);
}

// Toggles after the base class has handled the release. _isSelected is read only then, so a change
// made by the touch callback counts: if it calls setSelected(true) on an unselected box, the
// toggle turns it back to false and UNSELECTED is sent.
void CheckBox::releaseUpEvent()
{
    // The callbacks may drop the last outside reference.
    retain();
    Widget::releaseUpEvent();
    if (_isSelected)
    {
        // The flag and the cross change before the event goes out, so a callback that asks
        // isSelected() already gets the new value.
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
        sendEvent(EventType::UNSELECTED);
    }
    else
    {
        _isSelected = true;
        _frontCrossRenderer->setVisible(true);
        sendEvent(EventType::SELECTED);
    }
    // May destroy the box if a callback gave up the last other reference, so no member may be used
    // after this line.
    release();
}

// Holds its own reference across the callback, so it does not depend on the caller having one. The
// type is passed as an int: 0 for SELECTED, 1 for UNSELECTED.
void CheckBox::sendEvent(EventType type)
{
    retain();
    if (_eventCallback)
    {
        _eventCallback(this, static_cast<int>(type));
    }
    release();
}

// ---- press look ----

void CheckBox::onPressStateChangedToNormal()
{
    if (!hasRenderers())
    {
        return;
    }
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    // Needed on the way back from the disabled look, which hides this cross. An unselected box
    // needs no else branch, as its cross was hidden when the selection was cleared.
    if (_isSelected)
    {
        _frontCrossRenderer->setVisible(true);
    }
}

// Swaps only the box image. The normal cross is left untouched, so a selected box keeps its cross
// over the pressed image.
void CheckBox::onPressStateChangedToPressed()
{
    if (!hasRenderers())
    {
        return;
    }
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(true);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
}

void CheckBox::onPressStateChangedToDisabled()
{
    if (!hasRenderers())
    {
        return;
    }
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(true);
    // The normal cross is hidden whatever the selection, and the disabled cross takes its place if
    // the box is selected. _isSelected itself does not change, which lets the normal look restore
    // the cross later.
    _frontCrossRenderer->setVisible(false);
    if (_isSelected)
    {
        _frontCrossDisabledRenderer->setVisible(true);
    }
}

// ---- size ----

Node* CheckBox::getVirtualRenderer()
{
    return _backGroundBoxRenderer;
}

Size CheckBox::getVirtualRendererSize() const
{
    // Gives a zero size when asked before initRenderer() has created the box sprite.
    return _backGroundBoxRenderer != nullptr ? _backGroundBoxRenderer->getContentSize() : Size::ZERO;
}

void CheckBox::onSizeChanged()
{
    Widget::onSizeChanged();
    // Every sprite is scaled and centred against _contentSize, so a new size makes all five
    // outdated, including those hidden at the moment.
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

// Uses the image's own size when the widget follows its content, and otherwise stretches it to the
// widget. If the stretch reports failure, the position is left alone as well. A content size of 60
// by 40 puts the sprite at (30, 20).
void CheckBox::fitToSize(Sprite* sprite)
{
    if (_ignoreSize)
    {
        sprite->setScale(1.0f);
    }
    else if (!stretchToContentSize(sprite, sprite->getContentSize()))
    {
        return;
    }
    sprite->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

// Fits only the marked sprites and clears each mark even when fitToSize() gave up, so the next
// attempt waits for a new image or a size change.
void CheckBox::adaptRenderers()
{
    if (_backGroundBoxRendererAdaptDirty)
    {
        fitToSize(_backGroundBoxRenderer);
        _backGroundBoxRendererAdaptDirty = false;
    }
    if (_backGroundSelectedBoxRendererAdaptDirty)
    {
        fitToSize(_backGroundSelectedBoxRenderer);
        _backGroundSelectedBoxRendererAdaptDirty = false;
    }
    if (_frontCrossRendererAdaptDirty)
    {
        fitToSize(_frontCrossRenderer);
        _frontCrossRendererAdaptDirty = false;
    }
    if (_backGroundBoxDisabledRendererAdaptDirty)
    {
        fitToSize(_backGroundBoxDisabledRenderer);
        _backGroundBoxDisabledRendererAdaptDirty = false;
    }
    if (_frontCrossDisabledRendererAdaptDirty)
    {
        fitToSize(_frontCrossDisabledRenderer);
        _frontCrossDisabledRendererAdaptDirty = false;
    }
}

// ---- cloning ----

Widget* CheckBox::createCloneInstance()
{
    return CheckBox::create();
}

void CheckBox::copySpecialProperties(Widget* model)
{
    // A model of another widget type yields null here, and nothing is copied from it.
    auto* box = dynamic_cast<CheckBox*>(model);
    if (box == nullptr)
    {
        return;
    }
    // Goes through the loaders instead of copying the fields, so that the clone's own sprites
    // receive the textures. Names the model never set are empty and are skipped.
    loadTextureBackGround(box->_backGroundFileName, box->_backGroundTexType);
    loadTextureBackGroundSelected(box->_backGroundSelectedFileName, box->_backGroundSelectedTexType);
    loadTextureFrontCross(box->_frontCrossFileName, box->_frontCrossTexType);
    loadTextureBackGroundDisabled(box->_backGroundDisabledFileName, box->_backGroundDisabledTexType);
    loadTextureFrontCrossDisabled(box->_frontCrossDisabledFileName, box->_frontCrossDisabledTexType);
    // The clone starts unselected, so this shows its cross only for a selected model. It sends no
    // event, and the callback is not copied until afterwards.
    setSelected(box->_isSelected);
    _eventCallback = box->_eventCallback;
}

} // namespace ui
} // namespace engine
