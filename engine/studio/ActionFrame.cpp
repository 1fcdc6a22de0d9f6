/*
 * Turns a UI key frame into an engine action that brings a node to the frame's value with the
 * frame's easing. Each concrete frame kind creates the plain action for its own property and
 * passes it through getEasedAction, which picks the ease wrapper from _easingType. The overload
 * with a previous frame falls back to the one without it, except for rotation, which can work from
 * the difference between two frames. Value, easing type and easing parameters are read when the
 * action is requested, so they have to be set first.
 */
#include "engine/studio/ActionFrame.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"

#include <cmath>
#include <cstdint>

namespace studio
{

// Reached only when a frame class has no override of its own. ActionNode accepts the null and
// leaves that step out.
engine::ActionInterval* ActionFrame::getAction(float /*duration*/)
{
    engine::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// Goes through the virtual one-argument overload, so a move, scale, tint or fade frame still
// answers with its own action here.
engine::ActionInterval* ActionFrame::getAction(float duration, ActionFrame* /*previous*/)
{
    return getAction(duration);
}

void ActionFrame::setEasingParameters(const std::vector<float>& parameters)
{
    _easingParameters = parameters;
}

// The parameters count only for type -1; the other types use fixed curves.
engine::ActionInterval* ActionFrame::getEasedAction(engine::ActionInterval* action)
{
    using namespace engine;
    if (!action)
    {
        return nullptr;
    }
    switch (_easingType)
    {
    case -1:
    {
        auto* ease = EaseBezierAction::create(action);
        if (ease)
        {
            // A short parameter list reads its missing control values as 0.
            float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (size_t i = 0; i < 4 && i < _easingParameters.size(); ++i)
            {
                p[i] = _easingParameters[i];
            }
            ease->setBezierParameters(p[0], p[1], p[2], p[3]);
        }
        return ease;
    }
    case 1:
        return EaseSineIn::create(action);
    case 2:
        return EaseSineOut::create(action);
    case 3:
        return EaseSineInOut::create(action);
    case 4:
        return EaseQuadraticActionIn::create(action);
    // Types 5 and 11 both give the quadratic ease-out.
    case 5:
    case 11:
        return EaseQuadraticActionOut::create(action);
    case 6:
        return EaseQuadraticActionInOut::create(action);
    case 7:
        return EaseCubicActionIn::create(action);
    case 8:
        return EaseCubicActionOut::create(action);
    case 9:
        return EaseCubicActionInOut::create(action);
    case 10:
        return EaseQuarticActionIn::create(action);
    case 12:
        return EaseQuarticActionInOut::create(action);
    case 13:
        return EaseQuinticActionIn::create(action);
    case 14:
        return EaseQuinticActionOut::create(action);
    case 15:
        return EaseQuinticActionInOut::create(action);
    case 16:
        return EaseExponentialIn::create(action);
    case 17:
        return EaseExponentialOut::create(action);
    case 18:
        return EaseExponentialInOut::create(action);
    case 19:
        return EaseCircleActionIn::create(action);
    case 20:
        return EaseCircleActionOut::create(action);
    case 21:
        return EaseCircleActionInOut::create(action);
    case 22:
        return EaseElasticIn::create(action, 0.3f);
    case 23:
        return EaseElasticOut::create(action, 0.3f);
    case 24:
        return EaseElasticInOut::create(action, 0.3f);
    case 25:
        return EaseBackIn::create(action);
    case 26:
        return EaseBackOut::create(action);
    case 27:
        return EaseBackInOut::create(action);
    case 28:
        return EaseBounceIn::create(action);
    case 29:
        return EaseBounceOut::create(action);
    case 30:
        return EaseBounceInOut::create(action);
    // Type 0, the default of a new frame, and unknown numbers run the action without an ease.
    default:
        return action;
    }
}

engine::ActionInterval* ActionMoveFrame::getAction(float duration)
{
    return getEasedAction(engine::MoveTo::create(duration, _position));
}

engine::ActionInterval* ActionScaleFrame::getAction(float duration)
{
    return getEasedAction(engine::ScaleTo::create(duration, _scaleX, _scaleY));
}

engine::ActionInterval* ActionRotationFrame::getAction(float duration)
{
    return getEasedAction(engine::RotateTo::create(duration, _rotation));
}

engine::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* previous)
{
    // The cast also fails on a null previous frame, so both a missing frame and one of another
    // kind end in the rotate-to.
    auto* before = dynamic_cast<ActionRotationFrame*>(previous);
    if (!before)
    {
        return getAction(duration);
    }
    // The difference keeps its sign and size: from 350 to 10 it turns by -340, not by 20. The node
    // must already stand at the previous frame's angle.
    return getEasedAction(engine::RotateBy::create(duration, _rotation - before->_rotation));
}

engine::ActionInterval* ActionTintFrame::getAction(float duration)
{
    return getEasedAction(engine::TintTo::create(duration, _color.r, _color.g, _color.b));
}

engine::ActionInterval* ActionFadeFrame::getAction(float duration)
{
    // Cut to the low byte, as the editor's values wrap (256 gives 0); any float converts without overflow.
    const double whole = std::isfinite(_opacity) ? std::trunc(double(_opacity)) : 0.0;
    // The mask also brings negative remainders into range: 300 gives 44, and -1 gives 255.
    const auto byte = static_cast<GLubyte>(static_cast<int64_t>(std::fmod(whole, 256.0)) & 0xff);
    return getEasedAction(engine::FadeTo::create(duration, byte));
}

} // namespace studio
