/*
 * Turns XML elements for plain scene nodes, sprites, particle systems and tile maps into option
 * tables, and applies those tables to nodes or creates nodes from them. NodeReader does the common
 * part, and the other readers nest its table inside their own and delegate to it when applying.
 * Plain nodes and sprites are created through createWithOptions, while particles and tile maps are
 * built directly from their file and so can yield null. The readers keep no state between calls.
 */
#include "engine/studio/NodeReaders.h"

#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/studio/ActionTimelineData.h"
#include "engine/studio/ReaderSupport.h"

#include <new>

namespace studio
{

using engine::Color3B;
using engine::Size;
using engine::Vec2;

NodeReader* NodeReader::getInstance()
{
    static NodeReader* instance = new (std::nothrow) NodeReader();
    return instance;
}

// Produces a widget options table, the same kind that applyFlatOptions below casts to, so the two
// must change together.
FlatTableOffset NodeReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    return WidgetReader::buildCommonOptions(element, builder, false);
}

// Null nodes and null tables are ignored here, and the other readers rely on that when they pass
// their nested table on. Several values are written only when they differ from a neutral one, so
// this suits fresh nodes: it does not reset one that was changed before.
void NodeReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    const auto* o = reinterpret_cast<const flat::WidgetFlatOptions*>(table);
    if (!node || !o)
        return;
    node->setName(flatText(o->name()));
    // Struct fields of a FlatBuffers table read as null when they were not stored, so each one is
    // tested before use.
    if (const auto* p = o->position())
        node->setPosition(Vec2(p->x(), p->y()));
    // Each axis is handled alone: a scale of (2, 1) sets only x, and a node whose y scale was
    // already 3 keeps it.
    if (const auto* s = o->scale())
    {
        if (s->x() != 1.0f)
            node->setScaleX(s->x());
        if (s->y() != 1.0f)
            node->setScaleY(s->y());
    }
    if (const auto* r = o->rotationSkew())
    {
        if (r->x() != 0.0f)
            node->setRotationSkewX(r->x());
        if (r->y() != 0.0f)
            node->setRotationSkewY(r->y());
    }
    // Skipped only when both parts are 0.5, in which case the node keeps its own anchor. A value
    // of (0.5, 0) sets both.
    if (const auto* a = o->anchorPoint(); a && (a->x() != 0.5f || a->y() != 0.5f))
        node->setAnchorPoint(Vec2(a->x(), a->y()));
    if (o->zOrder() != 0)
        node->setLocalZOrder(o->zOrder());
    // This can hide a node but never shows one that is already hidden.
    if (!o->visible())
        node->setVisible(false);
    if (const auto* s = o->size())
        node->setContentSize(Size(s->width(), s->height()));
    if (o->alpha() != 255)
        node->setOpacity(o->alpha());
    if (const auto* c = o->color())
        node->setColor(Color3B(c->r(), c->g(), c->b()));
    node->setTag(o->tag());
    // The action tag is stored in the node's user object, so code that sets another user object
    // later replaces it.
    node->setUserObject(timeline::ActionTimelineData::create(o->actionTag()));
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
}

engine::Node* NodeReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<engine::Node>(this, options);
}

SingleNodeReader* SingleNodeReader::getInstance()
{
    static SingleNodeReader* instance = new (std::nothrow) SingleNodeReader();
    return instance;
}

// Wraps the common node table in a table of its own, which is why applyFlatOptions has to unwrap
// nodeOptions first.
FlatTableOffset SingleNodeReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                   flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset node = NodeReader::getInstance()->buildFlatOptions(element, builder);
    return FlatTableOffset(flat::CreateSingleNodeFlatOptions(*builder, asWidgetOptions(node)).o);
}

void SingleNodeReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    const auto* o = reinterpret_cast<const flat::SingleNodeFlatOptions*>(table);
    if (o)
        NodeReader::getInstance()->applyFlatOptions(node, asTable(o->nodeOptions()));
}

engine::Node* SingleNodeReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<engine::Node>(this, options);
}

SpriteReader* SpriteReader::getInstance()
{
    static SpriteReader* instance = new (std::nothrow) SpriteReader();
    return instance;
}

FlatTableOffset SpriteReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset node = NodeReader::getInstance()->buildFlatOptions(element, builder);
    const auto file = childResource(element, "FileData", builder, true, true);
    return FlatTableOffset(flat::CreateSpriteFlatOptions(*builder, asWidgetOptions(node), file).o);
}

// The image is set before the node options, so a size stored in the table is written after
// anything the image change does to the sprite.
void SpriteReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    const auto* o = reinterpret_cast<const flat::SpriteFlatOptions*>(table);
    if (!sprite || !o)
        return;
    if (const auto* file = o->fileData())
    {
        const std::string path = flatText(file->path());
        // Type 1 names a sprite frame, so the path check does not apply to it. Type 0 is a file
        // and must be a relative path that passes the check. Any other type, or an empty name,
        // leaves the sprite's image unchanged.
        if (file->resourceType() == 1 && !path.empty())
            sprite->setSpriteFrame(path);
        else if (file->resourceType() == 0 && !path.empty() && WidgetReader::isSafeRelativePath(path))
            sprite->setTexture(path);
    }
    const auto* options = o->nodeOptions();
    NodeReader::getInstance()->applyFlatOptions(sprite, asTable(options));
    // NodeReader accepts null options, but the code below dereferences them, so it must stop here.
    if (!options)
        return;
    if (options->alpha() != 255)
        sprite->setOpacity(options->alpha());
    if (const auto* c = options->color(); c && (c->r() != 255 || c->g() != 255 || c->b() != 255))
        sprite->setColor(Color3B(c->r(), c->g(), c->b()));
    // Flipping is not part of what NodeReader applies. Only true is written, so an existing flip
    // is not undone.
    if (options->flipX())
        sprite->setFlippedX(true);
    if (options->flipY())
        sprite->setFlippedY(true);
}

engine::Node* SpriteReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<engine::Sprite>(this, options);
}

namespace
{

// Serves both particles and tile maps. Node options and file resource are finished first because
// the outer table cannot be open while they are built.
FlatTableOffset buildFileNode(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset node = NodeReader::getInstance()->buildFlatOptions(element, builder);
    const auto file = childResource(element, "FileData", builder, false, false);
    return FlatTableOffset(flat::CreateParticleFlatOptions(*builder, asWidgetOptions(node), file).o);
}

// The file a particle or tile-map table names, or empty when it names none this reader may load.
std::string fileOf(const flat::ParticleFlatOptions* o)
{
    const auto* file = o ? o->fileData() : nullptr;
    // Only type 0, a file, is accepted; a resource naming a sprite frame gives an empty path, and
    // the callers then create no node.
    if (!file || file->resourceType() != 0)
        return {};
    const std::string path = flatText(file->path());
    return WidgetReader::isSafeRelativePath(path) ? path : std::string();
}

} // namespace

ParticleReader* ParticleReader::getInstance()
{
    static ParticleReader* instance = new (std::nothrow) ParticleReader();
    return instance;
}

FlatTableOffset ParticleReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                 flatbuffers::FlatBufferBuilder* builder)
{
    return buildFileNode(element, builder);
}

// The file is not touched here. It is read only on creation, so applying a table to an existing
// particle system changes just its node properties.
void ParticleReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    const auto* o = reinterpret_cast<const flat::ParticleFlatOptions*>(table);
    if (o)
        NodeReader::getInstance()->applyFlatOptions(node, asTable(o->nodeOptions()));
}

// The file path is needed to construct the object, so it is resolved first. The result is null
// when the path is empty or creation fails, and the options are applied only to a node that
// exists.
engine::Node* ParticleReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    const std::string path = fileOf(reinterpret_cast<const flat::ParticleFlatOptions*>(options));
    engine::Node* node = path.empty() ? nullptr : engine::ParticleSystemQuad::create(path);
    if (node)
        applyFlatOptions(node, options);
    return node;
}

GameMapReader* GameMapReader::getInstance()
{
    static GameMapReader* instance = new (std::nothrow) GameMapReader();
    return instance;
}

FlatTableOffset GameMapReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder)
{
    // The tile-map table has the particle table's layout.
    return buildFileNode(element, builder);
}

void GameMapReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    // The table was written with the particle layout, so this cast holds only while nodeOptions
    // sits in the same slot in both table types.
    const auto* o = reinterpret_cast<const flat::GameMapFlatOptions*>(table);
    if (o)
        NodeReader::getInstance()->applyFlatOptions(node, asTable(o->nodeOptions()));
}

engine::Node* GameMapReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    // Read through the particle type because fileOf takes that one; it depends on the same shared
    // layout.
    const std::string path = fileOf(reinterpret_cast<const flat::ParticleFlatOptions*>(options));
    engine::Node* node = path.empty() ? nullptr : engine::TMXTiledMap::create(path);
    if (node)
        applyFlatOptions(node, options);
    return node;
}

} // namespace studio
