/*
 * Declares the node that turns many sprites on one texture into a single draw. The atlas holds the
 * quads, the descendants list names the sprites, and the batch command carries the quads to the
 * renderer, narrowed by the filter if there is one. A subclass can also store quads that have no
 * sprite yet and attach one later, as TMXLayer does.
 */
#pragma once

#include "engine/math/Color.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace engine
{

class Sprite;
class Texture2D;
class TextureAtlas;

// Draws every sprite below it (all on its texture) with one batch command: each sprite keeps its quad in
// the node's texture atlas at its atlas index, in drawing order.
class SpriteBatchNode : public Node, public TextureProtocol
{
public:
    static constexpr int DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    bool initWithTexture(Texture2D* texture, ssize_t capacity);
    bool initWithFile(const std::string& fileImage, ssize_t capacity);
    bool init() override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    // Only stores the value; TMXLayer::coversTilesOf reads it later to decide whether opaque tiles
    // hide what lies below them.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    std::string getDescription() const override;
    using Node::addChild;
    // Declaring these would hide Node's other addChild overloads, which the using declaration
    // above keeps callable.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void appendChild(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // For a quad that is already in the atlas: TMXLayer passes its atlas index as z and the cell
    // number as tag.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }
    void increaseAtlasCapacity();

protected:
    SpriteBatchNode() = default;

    void updateBlendFunc();
    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);

    // Starts out null, so an init call must succeed before anything reads or draws quads.
    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    // Handed to the batch command: chooses the quads drawn (all when null).
    BatchCommand::QuadFilter* _quadFilter = nullptr;
    std::vector<Sprite*> _descendants;
};

} // namespace engine
