/*
 * Creates and copies the parameters that tell a layout where a widget goes. Cloning is shared: the
 * base class asks the concrete kind for a fresh instance, then has it copy the values, each kind
 * handling the margin through the base first.
 */
#include "engine/widgets/LayoutParameter.h"

#include <new>

namespace engine
{
namespace ui
{

const Margin Margin::ZERO = Margin(0, 0, 0, 0);

// Both calls are virtual, so the copy has the source's kind. Null when allocation fails.
LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* copy = createCloneInstance();
    if (copy != nullptr)
    {
        copy->copyProperties(this);
    }
    return copy;
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    if (model != nullptr)
    {
        _margin = model->_margin;
    }
}

LinearLayoutParameter* LinearLayoutParameter::create()
{
    auto* parameter = new (std::nothrow) LinearLayoutParameter();
    if (parameter != nullptr)
    {
        parameter->autorelease();
    }
    return parameter;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

// A null model changes nothing; one of another kind gives only its margin.
void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
    {
        _linearGravity = linear->_linearGravity;
    }
}

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    auto* parameter = new (std::nothrow) RelativeLayoutParameter();
    if (parameter != nullptr)
    {
        parameter->autorelease();
    }
    return parameter;
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model))
    {
        // The copy keeps both names, so it answers to the same name as its source.
        _relativeAlign = relative->_relativeAlign;
        _relativeLayoutName = relative->_relativeLayoutName;
        _relativeWidgetName = relative->_relativeWidgetName;
    }
}

} // namespace ui
} // namespace engine
