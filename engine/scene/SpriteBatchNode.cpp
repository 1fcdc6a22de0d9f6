/*
 * Draws a tree of sprites that share one texture with a single batch command. Added sprites,
 * including nested ones, are listed in _descendants, and each one's position there matches its
 * quad's slot in _textureAtlas and its own atlas index. Adding, removing and swapping have to
 * change all three together. On each visible visit(), sortAllChildren() first puts the slots into
 * drawing order if something changed, then draw() has the sprites write their dirty quads and
 * queues the command.
 */
#include "engine/scene/SpriteBatchNode.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace engine
{

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    auto* node = new (std::nothrow) SpriteBatchNode();
    if (node && node->initWithTexture(texture, capacity))
    {
        node->autorelease();
        return node;
    }
    // Deleting a half-initialised node also releases an atlas it may already have created, through
    // the destructor.
    delete node;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    auto* node = new (std::nothrow) SpriteBatchNode();
    if (node && node->initWithFile(fileImage, capacity))
    {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode()
{
    if (_textureAtlas)
        _textureAtlas->release();
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (!Node::init())
        return false;
    _blendFunc = texture && !texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                              : BlendFunc::ALPHA_PREMULTIPLIED;
    // A capacity of zero selects the default, which is what init() relies on.
    if (capacity == 0)
        capacity = DEFAULT_CAPACITY;
    _textureAtlas = new (std::nothrow) TextureAtlas();
    if (!_textureAtlas || !_textureAtlas->initWithTexture(texture, capacity))
        return false;
    updateBlendFunc();
    _children.reserve(size_t(capacity));
    _descendants.reserve(size_t(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    return texture && initWithTexture(texture, capacity);
}

bool SpriteBatchNode::init()
{
    // Without a given texture, a blank one is created so that the atlas has something to start
    // from. setTexture() can replace it later.
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    texture->autorelease();
    return initWithTexture(texture, 0);
}

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    // The new texture may differ in premultiplication, so the blend function is chosen again,
    // replacing one set by hand.
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha())
    {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
    else
    {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

std::string SpriteBatchNode::getDescription() const
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "<SpriteBatchNode | tag = %d>", _tag);
    return buf;
}

// --- children ------------------------------------------------------------------------------------------

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
        return; // only sprites can be batched
    // Node takes the child first, then appendChild() gives it and the sprites below it their atlas
    // slots.
    Node::addChild(child, zOrder, tag);
    appendChild(sprite);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
        return;
    Node::addChild(child, zOrder, name);
    appendChild(sprite);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
        return;
    // Done before Node lets go of the child, because the whole subtree has to be walked to free
    // its slots.
    removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Sprites at every depth are detached while they are sure to exist, since Node's removal may
    // drop the last reference to them. Detaching also gives them back their own-space corners.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas)
        _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    // An unchanged z-order would only cause a needless sort.
    if (!child || zOrder == child->getLocalZOrder())
        return;
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::increaseAtlasCapacity()
{
    // Grows by about a third. A capacity of 29 becomes 30 * 4 / 3 = 40, and the added one makes
    // even a capacity of 0 grow, to 1.
    const ssize_t quantity = (_textureAtlas->getCapacity() + 1) * 4 / 3;
    _textureAtlas->resizeCapacity(quantity);
}

// Adds a sprite and then, depth first, the sprites below it, each at the end of the atlas. The
// order is only provisional; the flag set here makes sortAllChildren() assign the final slots.
void SpriteBatchNode::appendChild(Sprite* sprite)
{
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    // The quad copied below still has corners in the sprite's own space. Being dirty, the sprite
    // writes batch-space ones at the next updateTransform().
    sprite->setDirty(true);
    // Room has to be made before insertQuad(), which needs a free slot.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity())
        increaseAtlasCapacity();
    _descendants.push_back(sprite);
    const ssize_t index = ssize_t(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    for (Node* child : sprite->getChildren())
    {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            appendChild(childSprite);
    }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    // The index has to be used before setBatchNode(nullptr) resets it. The bounds check skips
    // sprites that have no quad in the atlas.
    if (sprite->getAtlasIndex() != Sprite::INDEX_NOT_INITIALIZED &&
        sprite->getAtlasIndex() < _textureAtlas->getTotalQuads())
        _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);
    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end())
    {
        // Sprites behind the gap move down one slot. When slot 2 of five is removed, indices 3 and
        // 4 become 2 and 3.
        for (auto later = it + 1; later != _descendants.end(); ++later)
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }
    // The children's indices were already corrected above, so each recursive call removes the
    // right quad.
    for (Node* child : sprite->getChildren())
    {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            removeSpriteFromAtlas(childSprite);
    }
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    // Grows until the index fits and at least one slot is free.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads())
        increaseAtlasCapacity();
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    // Marked dirty so that updateTransform() does not skip the sprite and writes its batch-space
    // corners into the new slot immediately.
    sprite->setDirty(true);
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag)
{
    // Here z doubles as the atlas index. The sprite is inserted before the first one with an equal
    // or higher index, which keeps _descendants ordered by index.
    child->setAtlasIndex(z);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* s) { return s->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    // Calling Node's version directly bypasses appendChild(), so no quad is inserted.
    Node::addChild(child, z, tag);
    reorderBatch(false);
    return this;
}

// --- ordering ------------------------------------------------------------------------------------------

void SpriteBatchNode::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    if (!_children.empty())
    {
        // Every level must be sorted before slots are numbered, because updateAtlasIndex() relies
        // on children being in z-order.
        for (Node* child : _children)
            child->sortAllChildren();
        ssize_t index = 0;
        for (Node* child : _children)
        {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Only the displaced sprite gets its index here; place() has already set that of the sprite
    // moving in.
    _descendants[size_t(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[size_t(oldIndex)], _descendants[size_t(newIndex)]);
}

// Numbers a subtree in drawing order: children with negative z, then the sprite, then the rest.
// Starting at 5 with children at z -1 and 2, the first child gets 5, the sprite 6 and the second
// child 7. curIndex carries the next free slot through the recursion.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex)
{
    auto place = [&](Sprite* s) {
        const ssize_t oldIndex = s->getAtlasIndex();
        s->setAtlasIndex(*curIndex);
        s->setOrderOfArrival(0);
        // Swapping keeps quads and _descendants matched without recomputing corners. The displaced
        // sprite waits in the old slot until the walk reaches it.
        if (oldIndex != *curIndex && oldIndex >= 0 && size_t(oldIndex) < _descendants.size() &&
            size_t(*curIndex) < _descendants.size())
            swap(oldIndex, *curIndex);
        ++*curIndex;
    };
    std::vector<Node*>& children = sprite->getChildren();
    if (children.empty())
    {
        place(sprite);
        return;
    }
    bool placed = false;
    if (children.front()->getLocalZOrder() >= 0)
    {
        place(sprite);
        placed = true;
    }
    for (Node* child : children)
    {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (!childSprite)
            continue;
        if (!placed && child->getLocalZOrder() >= 0)
        {
            place(sprite);
            placed = true;
        }
        updateAtlasIndex(childSprite, curIndex);
    }
    // Reached with no child at z 0 or above, so the sprite is drawn on top of them all.
    if (!placed)
        place(sprite);
}

// --- drawing -------------------------------------------------------------------------------------------

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    // Sorting comes before drawing, so the atlas holds the quads in drawing order when the command
    // is queued. The child sprites are not visited one by one; draw() handles them together.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0 || !_textureAtlas->getTexture())
        return;
    // Dirty sprites have to write their corners into the atlas before the command that draws it is
    // queued.
    for (Node* child : _children)
        child->updateTransform();
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, _quadFilter);
    renderer->addCommand(&_batchCommand);
}

} // namespace engine
