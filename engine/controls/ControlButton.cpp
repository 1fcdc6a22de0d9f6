/*
 * Shows a title over a background, each looked up by the current state in tables that fall back to
 * the normal state's entry. The per-state setters fill the tables, and needsLayout turns them into
 * the visible pair: it hides the old nodes, picks, fills and measures the new ones, then resizes
 * the button around them. Touches change the look through setHighlighted, which sets the state,
 * lays out and zooms, and are then reported as events. The tables and the current-node fields hold
 * separate references to the same nodes. Layout does nothing until Control::init has succeeded.
 */
#include "engine/controls/ControlButton.h"

#include <cstdio>
#include <new>

#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/text/Label.h"
#include "engine/text/LabelProtocol.h"
#include "engine/widgets/Scale9Sprite.h"

namespace engine
{
namespace extension
{

namespace
{

// Key of the entries that every per-state lookup falls back to.
const int kNormal = static_cast<int>(Control::State::NORMAL);

// The state's own entry when set, else the normal state's, else null.
template <class T> T* lookUp(const std::unordered_map<int, T*>& table, Control::State state)
{
    auto found = table.find(static_cast<int>(state));
    if (found != table.end() && found->second != nullptr)
    {
        return found->second;
    }
    found = table.find(kNormal);
    return found != table.end() ? found->second : nullptr;
}

// Common end of the create functions. A failed button was never handed out, so it is deleted
// outright; a good one goes to the autorelease pool, so the caller must retain it or add it to a
// parent to keep it.
ControlButton* finish(ControlButton* button, bool ok)
{
    if (button == nullptr)
    {
        return nullptr;
    }
    if (!ok)
    {
        log("ControlButton: initialisation failed");
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

} // namespace

ControlButton::ControlButton() = default;

// The current label and background are normally in the tables as well, with one retain for the
// field and one for each entry, so a node found in both places is rightly released for each.
ControlButton::~ControlButton()
{
    if (_titleLabel != nullptr)
    {
        _titleLabel->release();
    }
    if (_backgroundSprite != nullptr)
    {
        _backgroundSprite->release();
    }
    for (auto& entry : _titleLabelDispatchTable)
    {
        entry.second->release();
    }
    for (auto& entry : _backgroundSpriteDispatchTable)
    {
        entry.second->release();
    }
}

ControlButton* ControlButton::create()
{
    // The nothrow new gives null when memory runs out; the && then skips init and lets finish pass
    // the null on.
    auto* button = new (std::nothrow) ControlButton();
    return finish(button, button != nullptr && button->init());
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite)
{
    auto* button = new (std::nothrow) ControlButton();
    return finish(button,
                  button != nullptr && button->initWithLabelAndBackgroundSprite(label, backgroundSprite));
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize)
{
    auto* button = new (std::nothrow) ControlButton();
    return finish(button, button != nullptr &&
                              button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize));
}

ControlButton* ControlButton::create(ui::Scale9Sprite* backgroundSprite)
{
    auto* button = new (std::nothrow) ControlButton();
    return finish(button, button != nullptr && button->initWithBackgroundSprite(backgroundSprite));
}

bool ControlButton::init()
{
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12),
                                            ui::Scale9Sprite::create());
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* backgroundSprite)
{
    // The title starts empty; text arrives later through setTitleForState, and layout copies it
    // into this label.
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), backgroundSprite);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize)
{
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                            ui::Scale9Sprite::create());
}

// Brings the button up in a fixed order: base class, layout switch, defaults, then the normal
// state's entries. The other states get no entries here, so they look like the normal one until
// their setters are called.
bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite)
{
    if (!Control::init())
    {
        return false;
    }
    // Opens needsLayout, which returns at once while this is false. The tables are still empty, so
    // the first layouts find no nodes to show.
    _parentInited = true;
    _isPushed = false;
    _doesAdjustBackgroundImage = true;
    needsLayout();

    setPreferredSize(Size::ZERO);
    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);

    // The tables are still empty here, so the loops in setColor and setOpacity reach no label or
    // background, and the label keeps the colour that is read from it below.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // A title node that is not a text label simply has no title text.
    auto* text = dynamic_cast<LabelProtocol*>(label);
    // In the normal state each of these setters lays out again. Until the label is in its table,
    // such a layout resets the current label to null; setTitleLabelForState below brings it back.
    setTitleForState(text != nullptr ? text->getString() : std::string(), State::NORMAL);
    if (label != nullptr)
    {
        setTitleColorForState(label->getColor(), State::NORMAL);
    }
    setTitleLabelForState(label, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);

    // Setting the anchor does not lay out by itself, yet the anchor shifts the title's box and so
    // the measured size. The layout that follows takes it into account.
    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

std::string ControlButton::getDescription() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<ControlButton | Tag = %d, State = %d>", _tag,
                  static_cast<int>(_state));
    return text;
}

// ---- per-state look ----

std::string ControlButton::getTitleForState(State state) const
{
    // Same fallback as lookUp, but the titles are held by value, so a missing entry ends in an
    // empty string instead of null.
    auto found = _titleDispatchTable.find(static_cast<int>(state));
    if (found != _titleDispatchTable.end())
    {
        return found->second;
    }
    found = _titleDispatchTable.find(kNormal);
    return found != _titleDispatchTable.end() ? found->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state)
{
    // Erasing first means an empty title leaves no entry at all, which is what lets the lookup
    // reach the normal title.
    _titleDispatchTable.erase(static_cast<int>(state));
    if (!title.empty())
    {
        _titleDispatchTable[static_cast<int>(state)] = title;
    }
    if (getState() == state)
    {
        needsLayout();
    }
}

Color3B ControlButton::getTitleColorForState(State state) const
{
    auto found = _titleColorDispatchTable.find(static_cast<int>(state));
    if (found != _titleColorDispatchTable.end())
    {
        return found->second;
    }
    // White is the last resort, used when neither the state nor the normal state has a colour.
    found = _titleColorDispatchTable.find(kNormal);
    return found != _titleColorDispatchTable.end() ? found->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state)
{
    _titleColorDispatchTable[static_cast<int>(state)] = color;
    if (getState() == state)
    {
        needsLayout();
    }
}

Node* ControlButton::getTitleLabelForState(State state) const
{
    return lookUp(_titleLabelDispatchTable, state);
}

// Replaces the state's label, or just removes it when label is null. The table holds one reference
// for each entry, and the label is also made a child so that it can be drawn; it stays hidden
// until needsLayout picks it.
void ControlButton::setTitleLabelForState(Node* label, State state)
{
    const int key = static_cast<int>(state);
    if (label != nullptr)
    {
        label->retain(); // the same node may come back for its own state
    }
    auto found = _titleLabelDispatchTable.find(key);
    if (found != _titleLabelDispatchTable.end())
    {
        Node* previous = found->second;
        _titleLabelDispatchTable.erase(found);
        // The table's reference keeps the node alive through removeChild. If it is also the
        // current label, that field has a reference of its own, so the pointer stays valid until a
        // layout replaces it.
        removeChild(previous, true);
        previous->release();
    }
    if (label != nullptr)
    {
        _titleLabelDispatchTable[key] = label;
        label->setVisible(false);
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        // A node that serves two states is already a child at its second registration and is not
        // added again. The same node set again for its own state was removed just above, so it
        // does get added back. Order 1 draws titles above the backgrounds, which are added with no
        // explicit order.
        if (label->getParent() == nullptr)
        {
            addChild(label, 1);
        }
    }
    if (getState() == state)
    {
        needsLayout();
    }
}

// Builds a new label instead of changing the old one, so the size goes back to 12; call
// setTitleTTFSizeForState afterwards for another size. If no label can be made, the state keeps
// the one it had.
void ControlButton::setTitleTTFForState(const std::string& fontName, State state)
{
    Label* label = Label::createWithSystemFont(getTitleForState(state), fontName, 12);
    if (label == nullptr)
    {
        log("ControlButton: cannot make a title label in the font '%s'", fontName.c_str());
        return;
    }
    setTitleLabelForState(label, state);
}

std::string ControlButton::getTitleTTFForState(State state) const
{
    // The cast gives null both for a missing label and for a node of another class, so the two
    // cases share the empty result.
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getSystemFontName() : std::string();
}

void ControlButton::setTitleTTFSizeForState(float size, State state)
{
    // The lookup may return the normal state's label when this state has none of its own. The new
    // size then shows in every state that shares that label.
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    if (label != nullptr)
    {
        label->setSystemFontSize(size);
    }
    if (getState() == state)
    {
        needsLayout();
    }
}

float ControlButton::getTitleTTFSizeForState(State state) const
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getSystemFontSize() : 0.0f;
}

// Like the system-font version, this takes the text from the state's title at the time of the
// call; later title changes reach the label through layout.
void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state)
{
    Label* label =
        Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0, Vec2::ZERO);
    if (label == nullptr)
    {
        log("ControlButton: cannot make a title label from the bitmap font '%s'", fntFile.c_str());
        return;
    }
    setTitleLabelForState(label, state);
}

std::string ControlButton::getTitleBMFontForState(State state) const
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getBMFontFilePath() : std::string();
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) const
{
    return lookUp(_backgroundSpriteDispatchTable, state);
}

// Follows the same steps as setTitleLabelForState: retain the new node before dropping the old
// one, since both may be the same sprite, then register it hidden. A preferred size already set on
// the button is passed on to the new sprite.
void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state)
{
    const int key = static_cast<int>(state);
    const Size preferred = _preferredSize;
    if (sprite != nullptr)
    {
        sprite->retain();
    }
    auto found = _backgroundSpriteDispatchTable.find(key);
    if (found != _backgroundSpriteDispatchTable.end())
    {
        ui::Scale9Sprite* previous = found->second;
        _backgroundSpriteDispatchTable.erase(found);
        removeChild(previous, true);
        previous->release();
    }
    if (sprite != nullptr)
    {
        _backgroundSpriteDispatchTable[key] = sprite;
        sprite->setVisible(false);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        if (sprite->getParent() == nullptr)
        {
            addChild(sprite);
        }
        // One non-zero side is enough to count as a preferred size; needsLayout fills a side that
        // is zero or less from the title.
        if (preferred.width != 0.0f || preferred.height != 0.0f)
        {
            // A size equal to the current one would be skipped; step off it first.
            sprite->setPreferredSize(Size(preferred.width + 1, preferred.height + 1));
            sprite->setPreferredSize(preferred);
        }
    }
    if (getState() == state)
    {
        needsLayout();
    }
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state)
{
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::createWithSpriteFrame(spriteFrame);
    // With no sprite made, the state keeps its earlier background.
    if (sprite == nullptr)
    {
        return;
    }
    setBackgroundSpriteForState(sprite, state);
}

// ---- other setters ----

void ControlButton::setTitleLabel(Node* label)
{
    // Only swaps the current label and its reference. needsLayout calls this with the table's
    // label, so a label set from outside lasts just until the next layout; use
    // setTitleLabelForState for a lasting change.
    if (label == _titleLabel)
    {
        return;
    }
    if (label != nullptr)
    {
        label->retain();
    }
    if (_titleLabel != nullptr)
    {
        _titleLabel->release();
    }
    _titleLabel = label;
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite)
{
    // As with the current label, the next layout overwrites this choice from the table.
    if (sprite == _backgroundSprite)
    {
        return;
    }
    if (sprite != nullptr)
    {
        sprite->retain();
    }
    if (_backgroundSprite != nullptr)
    {
        _backgroundSprite->release();
    }
    _backgroundSprite = sprite;
}

// Chooses between two sizing modes: (0, 0) fits the background to title plus margins, anything
// else uses the given size. The size goes to every state's background, not just the visible one,
// so a change of state keeps it.
void ControlButton::setPreferredSize(const Size& size)
{
    if (size.width == 0.0f && size.height == 0.0f)
    {
        _doesAdjustBackgroundImage = true;
    }
    else
    {
        _doesAdjustBackgroundImage = false;
        for (auto& entry : _backgroundSpriteDispatchTable)
        {
            entry.second->setPreferredSize(size);
        }
    }
    _preferredSize = size;
    needsLayout();
}

// Stores the point and applies it to the current label only. needsLayout applies it again to
// whichever label the state brings in.
void ControlButton::setLabelAnchorPoint(const Vec2& point)
{
    _labelAnchorPoint = point;
    if (_titleLabel != nullptr)
    {
        _titleLabel->setAnchorPoint(point);
    }
}

// Margins count on both sides and only while the background fits the title. With the default 8 and
// 2, a 60 by 20 title gets a 76 by 24 background.
void ControlButton::setMargins(int marginH, int marginV)
{
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

void ControlButton::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    // The base call changes the state, so the look has to be picked again.
    needsLayout();
}

// There is no selected state with a look of its own. In this class the flag holds back the zoom
// and makes onTouchMoved drop the highlight and send nothing.
void ControlButton::setSelected(bool selected)
{
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted)
{
    // Set before the layout below, which reads the state to choose title, colour and background.
    _state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);

    // A zoom still under way is stopped first; otherwise two actions would pull the scale towards
    // different targets.
    if (Action* zoom = getActionByTag(ZOOM_ACTION_TAG))
    {
        stopAction(zoom);
    }
    needsLayout();
    if (_zoomOnTouchDown)
    {
        // The targets are absolute, for example 1.1 when pressed and 1 when released, so quick
        // presses that cut a zoom short do not add up.
        const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        if (!isRunning())
        {
            // A paused action would hold the button through the action manager until it ran.
            setScale(scale);
            return;
        }
        Action* zoom = ScaleTo::create(0.05f, scale);
        if (zoom != nullptr)
        {
            // The tag is how the next call finds this action and stops it.
            zoom->setTag(ZOOM_ACTION_TAG);
            runAction(zoom);
        }
    }
}

// ---- layout ----

void ControlButton::needsLayout()
{
    if (!_parentInited)
    {
        return;
    }
    // The nodes of the previous state remain children, so they must be hidden before the fields
    // move on, or they would be drawn along with the new ones.
    if (_titleLabel != nullptr)
    {
        _titleLabel->setVisible(false);
    }
    if (_backgroundSprite != nullptr)
    {
        _backgroundSprite->setVisible(false);
    }
    setLabelAnchorPoint(_labelAnchorPoint);

    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);

    setTitleLabel(getTitleLabelForState(_state));
    // A state with a label of its own shows it with the same anchor as the one before.
    setLabelAnchorPoint(_labelAnchorPoint);

    // Provisional centre from the old size. What matters is that title and background share one
    // point, so that their boxes can be joined below.
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel != nullptr)
    {
        auto* text = dynamic_cast<LabelProtocol*>(_titleLabel);
        // The text must be set before the title is measured. With no title for the state or the
        // normal state, the label keeps the string it has.
        if (text != nullptr && !_currentTitle.empty())
        {
            text->setString(_currentTitle);
        }
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(centre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite != nullptr)
    {
        _backgroundSprite->setPosition(centre);
    }

    const Size titleSize = _titleLabel != nullptr ? _titleLabel->getBoundingBox().size : Size::ZERO;

    if (_backgroundSprite != nullptr)
    {
        if (_doesAdjustBackgroundImage)
        {
            // The background grows with the title: 60 by 20 with margins 8 and 2 gives 76 by 24.
            _backgroundSprite->setContentSize(
                Size(titleSize.width + _marginH * 2, titleSize.height + _marginV * 2));
        }
        else
        {
            Size preferred = _backgroundSprite->getPreferredSize();
            // A side that is not positive follows the title: a preferred size of (100, 0) over a
            // 60 by 20 title becomes 100 by 20.
            if (preferred.width <= 0)
            {
                preferred.width = titleSize.width;
            }
            if (preferred.height <= 0)
            {
                preferred.height = titleSize.height;
            }
            _backgroundSprite->setContentSize(preferred);
        }
    }

    const Rect titleBox = _titleLabel != nullptr ? _titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect backgroundBox =
        _backgroundSprite != nullptr ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    // The button covers both nodes, so an oversized title still counts. With both centred on the
    // same point, a 60 by 20 title and a 40 by 30 background make a 60 by 30 button.
    const Rect both = unionOfRects(titleBox, backgroundBox);
    setContentSize(Size(both.size.width, both.size.height));

    // The size may just have changed, so both nodes move to the new centre before they are shown.
    const Vec2 newCentre(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel != nullptr)
    {
        _titleLabel->setPosition(newCentre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite != nullptr)
    {
        _backgroundSprite->setPosition(newCentre);
        _backgroundSprite->setVisible(true);
    }
}

// ---- touches ----

bool ControlButton::onTouchBegan(Touch* touch, Event* /*event*/)
{
    // Returning false leaves the touch unclaimed. A button under a hidden ancestor refuses it too,
    // although its own visible flag may still be set.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
    {
        return false;
    }
    _isPushed = true;
    setHighlighted(true);
    // Sent after the highlight, so handlers see the pressed look. They may drop the button's last
    // holder, and it is kept alive only until this call returns, so no member may be used
    // afterwards; the other touch methods also send last.
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event* /*event*/)
{
    // A button disabled or selected in the middle of a drag loses its highlight and sends no drag
    // events.
    if (!isEnabled() || !isPushed() || isSelected())
    {
        if (isHighlighted())
        {
            setHighlighted(false);
        }
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlight flag remembers which side the last move was on. Dragging out and back gives
    // DRAG_INSIDE while inside, one DRAG_EXIT, DRAG_OUTSIDE while outside, then one DRAG_ENTER.
    if (inside && !isHighlighted())
    {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    }
    else if (inside && isHighlighted())
    {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    }
    else if (!inside && isHighlighted())
    {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    }
    else
    {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event* /*event*/)
{
    // The pushed flag and highlight are cleared first, so release handlers find the button already
    // back up.
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE
                                                     : EventType::TOUCH_UP_OUTSIDE);
}

// The position plays no part here: a cancelled touch sends neither of the touch-up events, so
// actions tied to a tap do not run.
void ControlButton::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

// ---- colour and opacity ----

void ControlButton::setOpacity(GLubyte opacity)
{
    Control::setOpacity(opacity);
    // Hidden nodes are included, so a later change of state shows a node that already has this
    // opacity.
    for (auto& entry : _backgroundSpriteDispatchTable)
    {
        entry.second->setOpacity(opacity);
    }
    for (auto& entry : _titleLabelDispatchTable)
    {
        entry.second->setOpacity(opacity);
    }
}

void ControlButton::updateDisplayedOpacity(GLubyte parentOpacity)
{
    Control::updateDisplayedOpacity(parentOpacity);
    // The parent's value is passed on as it came, not combined with the button's own opacity,
    // which setOpacity hands to these nodes itself.
    for (auto& entry : _backgroundSpriteDispatchTable)
    {
        entry.second->updateDisplayedOpacity(parentOpacity);
    }
    for (auto& entry : _titleLabelDispatchTable)
    {
        entry.second->updateDisplayedOpacity(parentOpacity);
    }
}

void ControlButton::setColor(const Color3B& color)
{
    // The next layout gives the current title its state's title colour again, while the
    // backgrounds keep the colour set here.
    Control::setColor(color);
    for (auto& entry : _backgroundSpriteDispatchTable)
    {
        entry.second->setColor(color);
    }
    for (auto& entry : _titleLabelDispatchTable)
    {
        entry.second->setColor(color);
    }
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor)
{
    Control::updateDisplayedColor(parentColor);
    // As with opacity, every state's nodes get the parent's colour, whether shown or not.
    for (auto& entry : _backgroundSpriteDispatchTable)
    {
        entry.second->updateDisplayedColor(parentColor);
    }
    for (auto& entry : _titleLabelDispatchTable)
    {
        entry.second->updateDisplayedColor(parentColor);
    }
}

} // namespace extension
} // namespace engine
