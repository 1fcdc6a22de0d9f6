#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/studio/RapidJson.h"

namespace engine
{
class Node;
}

namespace studio
{

// A node's visible content, made from its settings: a sprite, a tile map, a particle system, a skeletal
// armature or a UI layout. Added to its owner as a child while the component is attached.
class ComRender : public engine::Component
{
public:
    static ComRender* create();
    ~ComRender() override;

    void onEnter() override;
    void onExit() override;
    // `data` is a ComponentDataSource. False, with no node kept, when the settings name nothing that loads.
    bool readData(void* data) override;

    virtual engine::Node* getNode() const { return _render; }
    // Retains the new node, releases the old.
    virtual void setNode(engine::Node* node);

    // Parses a JSON file into `document`; false (with a log line) when it does not parse.
    static bool readJsonFile(const std::string& filePath, rapidjson::Document& document);

protected:
    ComRender();

private:
    engine::Node* _render = nullptr;
};

} // namespace studio
