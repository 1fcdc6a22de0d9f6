/*
 * Keeps a node's components by name and runs their enter, update and exit hooks. add() sets the
 * owner before it calls onEnter, and detach() calls onExit before it clears the owner, so both
 * hooks can reach the node. The map holds one reference to each component from add() on. Hooks may
 * call back into the container, so removeAll() and visit() do not walk the live map while hooks
 * run.
 */
#include "engine/scene/ComponentContainer.h"

#include <new>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine
{

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer()
{
    // Only the references are dropped here; the exit hooks belong to remove() and removeAll().
    if (_components != nullptr)
    {
        for (auto& entry : *_components)
        {
            entry.second->release();
        }
        delete _components;
        _components = nullptr;
    }
}

Component* ComponentContainer::get(const std::string& name) const
{
    if (_components == nullptr)
    {
        return nullptr;
    }
    auto it = _components->find(name);
    return it != _components->end() ? it->second : nullptr;
}

bool ComponentContainer::add(Component* component)
{
    if (component == nullptr)
    {
        return false;
    }
    if (_components == nullptr)
    {
        _components = new (std::nothrow) std::unordered_map<std::string, Component*>();
        if (_components == nullptr)
        {
            return false;
        }
    }
    // The name at this moment becomes the key; a later setName on the component does not move its
    // entry.
    if (_components->find(component->getName()) != _components->end())
    {
        return false;
    }
    component->setOwner(_owner);
    component->retain();
    _components->emplace(component->getName(), component);
    component->onEnter();
    return true;
}

void ComponentContainer::detach(Component* component)
{
    component->onExit();
    component->setOwner(nullptr);
}

bool ComponentContainer::remove(const std::string& name)
{
    if (_components == nullptr)
    {
        return false;
    }
    auto it = _components->find(name);
    if (it == _components->end())
    {
        return false;
    }
    Component* component = it->second;
    detach(component);
    // onExit may have changed the map; erase by name again.
    _components->erase(name);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component)
{
    if (_components == nullptr)
    {
        return false;
    }
    // The search goes by pointer, since the component may have been renamed after it was stored.
    for (auto it = _components->begin(); it != _components->end(); ++it)
    {
        if (it->second == component)
        {
            // The key is copied because onExit may change the map and leave the iterator invalid.
            const std::string name = it->first;
            detach(component);
            _components->erase(name);
            component->release();
            break;
        }
    }
    return true;
}

void ComponentContainer::removeAll()
{
    if (_components == nullptr)
    {
        return;
    }
    // Take the map first so that exit hooks calling back in see an empty container.
    std::unordered_map<std::string, Component*>* components = _components;
    _components = nullptr;
    // Every exit hook runs before the first release, so the map's references keep all siblings
    // alive during the hooks.
    for (auto& entry : *components)
    {
        detach(entry.second);
    }
    for (auto& entry : *components)
    {
        entry.second->release();
    }
    delete components;
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta)
{
    if (_components == nullptr)
    {
        return;
    }
    // An update may drop the last other reference to the node, which owns this container; this one
    // keeps both alive.
    _owner->retain();
    // Updates may add or remove components: walk a retained snapshot, and skip those removed meanwhile.
    std::vector<Component*> nested;
    // A visit started from inside an update gets its own list, as clearing the shared one would
    // break the outer loop.
    std::vector<Component*>& visiting = _inVisit ? nested : _visiting;
    const bool outer = !_inVisit;
    _inVisit = true;
    visiting.clear();
    for (auto& entry : *_components)
    {
        entry.second->retain();
        visiting.push_back(entry.second);
    }
    for (Component* component : visiting)
    {
        // A null owner marks a component that detach() has handled. One added during the walk
        // waits for the next visit.
        if (component->getOwner() == _owner)
        {
            component->update(delta);
        }
    }
    for (Component* component : visiting)
    {
        component->release();
    }
    visiting.clear();
    if (outer)
    {
        _inVisit = false;
    }
    // This may destroy the node and this container with it, so no member may be touched
    // afterwards.
    _owner->release();
}

bool ComponentContainer::isEmpty() const
{
    return _components == nullptr || _components->empty();
}

} // namespace engine
