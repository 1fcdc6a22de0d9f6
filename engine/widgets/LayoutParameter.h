#pragma once

#include "engine/core/Ref.h"

#include <string>

namespace engine
{
namespace ui
{

// Space a layout keeps free on each side of a widget.
class Margin
{
public:
    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    Margin(const Margin& other) = default;
    Margin& operator=(const Margin& other) = default;

    void setMargin(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool equals(const Margin& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }

    static const Margin ZERO;

    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// What a widget carries for the layout container it sits in: a margin, and a gravity (linear layouts) or
// an alignment beside the layout's edges or a named sibling (relative layout). The kind is fixed when the
// object is made.
class LayoutParameter : public Ref
{
public:
    enum class Type : int
    {
        NONE = 0,
        LINEAR = 1,
        RELATIVE = 2,
    };

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    // A new autoreleased parameter of the same kind with the same values.
    LayoutParameter* clone();
    // A new autoreleased parameter of the same kind with default values.
    virtual LayoutParameter* createCloneInstance() = 0;
    // Takes the model's margin, and its kind's own values when the model is of the same kind.
    virtual void copyProperties(LayoutParameter* model);

protected:
    explicit LayoutParameter(Type type) : _layoutParameterType(type) {}

    Margin _margin;
    const Type _layoutParameterType;
};

// The widget's answer to a layout manager asking for its parameter.
class LayoutParameterProtocol
{
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

class LinearLayoutParameter : public LayoutParameter
{
public:
    // Where the child sits across the layout's direction.
    enum class LinearGravity : int
    {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    // The layout files give the gravity as a plain number.
    void setGravity(int gravity) { _linearGravity = static_cast<LinearGravity>(gravity); }
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearLayoutParameter() : LayoutParameter(Type::LINEAR) {}

    LinearGravity _linearGravity = LinearGravity::NONE;
};

class RelativeLayoutManager;

class RelativeLayoutParameter : public LayoutParameter
{
public:
    // 1-9: against the layout's edges; 10-21: beside the sibling named by the relative-to name.
    enum class RelativeAlign : int
    {
        NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER = 4,
        PARENT_CENTER = 5,
        PARENT_RIGHT_CENTER = 6,
        PARENT_BOTTOM_LEFT = 7,
        PARENT_BOTTOM_CENTER = 8,
        PARENT_BOTTOM_RIGHT = 9,
        ABOVE_LEFT_ALIGNED = 10,
        ABOVE_CENTERED = 11,
        ABOVE_RIGHT_ALIGNED = 12,
        LEFT_OF_TOP_ALIGNED = 13,
        LEFT_OF_CENTERED = 14,
        LEFT_OF_BOTTOM_ALIGNED = 15,
        RIGHT_OF_TOP_ALIGNED = 16,
        RIGHT_OF_CENTERED = 17,
        RIGHT_OF_BOTTOM_ALIGNED = 18,
        BELOW_LEFT_ALIGNED = 19,
        BELOW_CENTERED = 20,
        BELOW_RIGHT_ALIGNED = 21,
    };

    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align) { _relativeAlign = align; }
    // The layout files give the alignment as a plain number.
    void setAlign(int align) { _relativeAlign = static_cast<RelativeAlign>(align); }
    RelativeAlign getAlign() const { return _relativeAlign; }
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    RelativeLayoutParameter() : LayoutParameter(Type::RELATIVE) {}

    RelativeAlign _relativeAlign = RelativeAlign::NONE;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    // Working flag of the relative manager: placed in the current layout pass. Not cloned.
    bool _placed = false;

    friend class RelativeLayoutManager;
};

} // namespace ui
} // namespace engine
