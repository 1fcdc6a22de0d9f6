#pragma once

#include "engine/core/Ref.h"
#include "engine/studio/ReaderProtocols.h"

namespace studio
{

// Readers of the plain scene-graph nodes in the editor's XML project layouts: each element becomes an option
// table, which configures or creates the node. One shared instance per kind, registered by name.
#define QX_STUDIO_NODE_READER(NAME)                                                                          \
    class NAME : public engine::Ref, public NodeReaderProtocol                                               \
    {                                                                                                        \
    public:                                                                                                  \
        static NAME* getInstance();                                                                          \
        FlatTableOffset buildFlatOptions(const tinyxml2::XMLElement* element,                                \
                                         flatbuffers::FlatBufferBuilder* builder) override;                  \
        void applyFlatOptions(engine::Node* node, const flatbuffers::Table* options) override;               \
        engine::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) override;                 \
                                                                                                             \
    private:                                                                                                 \
        NAME() = default;                                                                                    \
    };

QX_STUDIO_NODE_READER(NodeReader)
QX_STUDIO_NODE_READER(SingleNodeReader)
QX_STUDIO_NODE_READER(SpriteReader)
QX_STUDIO_NODE_READER(ParticleReader)
QX_STUDIO_NODE_READER(GameMapReader)
#undef QX_STUDIO_NODE_READER

} // namespace studio
