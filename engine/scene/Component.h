#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine
{

class Node;

// A named piece of behaviour attached to a node through the node's component container.
class Component : public Ref
{
public:
    static Component* create();

    ~Component() override;

    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    virtual void update(float delta);
    // Takes the component's settings (the studio components read a studio::ComponentDataSource). The base
    // reads nothing and is usable: true.
    virtual bool readData(void* data);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    Component();

    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;
};

} // namespace engine
