/*
 * Supplies do-nothing defaults that concrete actions override: no copy, no reverse, and done at
 * once.
 */
#include "engine/actions/Action.h"

#include <cstdio>

namespace engine
{

Action::Action() = default;

Action::~Action() = default;

std::string Action::description() const
{
    // The longest text, with tag -2147483648, takes 27 characters and a terminator, so it fits.
    char text[48];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

Action* Action::clone() const
{
    return nullptr;
}

Action* Action::reverse() const
{
    return nullptr;
}

bool Action::isDone() const
{
    return true;
}

void Action::startWithTarget(Node* target)
{
    _lastTarget = target;
    _target = target;
}

void Action::stop()
{
    _target = nullptr;
}

void Action::step(float /*dt*/) {}

void Action::update(float /*t*/) {}

} // namespace engine
