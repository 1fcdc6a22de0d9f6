#include "engine/scene/Component.h"

#include <new>

namespace engine
{

Component::Component() = default;

Component::~Component() = default;

Component* Component::create()
{
    auto* component = new (std::nothrow) Component();
    if (component != nullptr && component->init())
    {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bool Component::init()
{
    return true;
}

// No script engine is installed, so the base hooks have nothing to forward to.
void Component::onEnter() {}

void Component::onExit() {}

void Component::update(float /*delta*/) {}

bool Component::readData(void* /*data*/)
{
    return true;
}

} // namespace engine
