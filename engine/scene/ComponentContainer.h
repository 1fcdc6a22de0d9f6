#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace engine
{

class Component;
class Node;

// A node's components by name; made by the node on its first added component and owned by it.
class ComponentContainer
{
public:
    explicit ComponentContainer(Node* owner);
    virtual ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    virtual Component* get(const std::string& name) const;
    // False, changing nothing, when a component of that name is already stored.
    virtual bool add(Component* component);
    virtual bool remove(const std::string& name);
    // False only when nothing was ever added; true whether or not the component was found.
    virtual bool remove(Component* component);
    // Also stops the owner's per-frame update.
    virtual void removeAll();
    // Updates every component, enabled or not, with the owner kept alive meanwhile.
    virtual void visit(float delta);
    bool isEmpty() const;

private:
    void detach(Component* component);

    std::unordered_map<std::string, Component*>* _components = nullptr;
    Node* _owner;
    // The components of the visit in progress, kept so that updates may add or remove components safely;
    // reused from frame to frame.
    std::vector<Component*> _visiting;
    bool _inVisit = false;
};

} // namespace engine
