/*
 * Clips a subtree to the shape that another node draws. visit() opens a group in the renderer's
 * queue and fills it in a fixed order: the command before the stencil, the stencil's own drawing,
 * the command after it, the children with the node's own draw among them, and the closing command.
 * The callbacks run later, when the renderer reaches those commands, and drive _stencilClipping,
 * which gets beginStencil, beginContent and end in that order. The alpha threshold is copied
 * during the visit for their use.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/FrameDamage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"

#include <new>
#include <string>

namespace engine
{

namespace
{

// Both flags are shared by all clipping nodes, so each message is logged once per process and not
// once per node or frame.
bool s_depthWarned = false;
bool s_noStencilWarned = false;

// A program of the cache; the key strings are made once, so lookups during a frame allocate nothing.
GLProgram* cachedProgram(const std::string& key)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    return cache != nullptr ? cache->getGLProgram(key) : nullptr;
}

const std::string& alphaTestProgramKey()
{
    static const std::string key(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    return key;
}

// Gives the program to the node and its whole subtree, as a stencil draws all of it.
void setProgramRecursively(Node* node, GLProgram* program)
{
    node->setGLProgram(program);
    for (Node* child : node->getChildren())
    {
        setProgramRecursively(child, program);
    }
}

} // namespace

// The functions hold a plain this pointer, so the node has to stay alive until the renderer has
// run the commands queued for the frame.
ClippingNode::ClippingNode()
{
    // Bound once: queuing the commands each frame allocates nothing.
    _beforeVisitCmd.func = [this]() { onBeforeVisit(); };
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    _afterVisitCmd.func = [this]() { onAfterVisit(); };
    // What each clips, for frames drawn again only where they changed. The threshold reaches the shape's
    // program at the first command: the shape is drawn otherwise when it changes.
    _beforeVisitCmd.describe = [this](DrawFootprint& footprint)
    {
        footprint.beginStencilShape(_inverted);
        footprint.mixValue(_drawAlphaThreshold);
    };
    _afterDrawStencilCmd.describe = [](DrawFootprint& footprint) { footprint.beginStencilContent(); };
    _afterVisitCmd.describe = [](DrawFootprint& footprint) { footprint.endStencil(); };
}

ClippingNode::~ClippingNode()
{
    // Actions are stopped first because another owner may keep the stencil alive after this
    // reference is gone.
    if (_stencil != nullptr)
    {
        _stencil->stopAllActions();
        _stencil->release();
        _stencil = nullptr;
    }
}

ClippingNode* ClippingNode::create()
{
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil)
{
    auto* node = new (std::nothrow) ClippingNode();
    if (node != nullptr && node->init(stencil))
    {
        node->autorelease();
        return node;
    }
    // Deleting null does nothing, so a failed allocation and a failed init share this path.
    delete node;
    return nullptr;
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
    // The new stencil is retained before the old one is released, so passing the same node again
    // cannot destroy it in between.
    if (stencil != nullptr)
    {
        stencil->retain();
    }
    if (_stencil != nullptr)
    {
        _stencil->release();
    }
    _stencil = stencil;
    _alphaThreshold = 1.0f;
    _inverted = false;

    // Read once; a read of 0 (no stencil buffer, or no GL context yet) is tried again by the next node.
    if (StencilClipping::getStencilBits() <= 0)
    {
        if (StencilClipping::readStencilBits() == 0 && !s_noStencilWarned)
        {
            s_noStencilWarned = true;
            log("ClippingNode: the surface has no stencil buffer; clipping nodes will not clip");
        }
    }
    return true;
}

int ClippingNode::getCurrentStencilLayer()
{
    return StencilClipping::getCurrentLayer();
}

int ClippingNode::getStencilBits()
{
    return StencilClipping::getStencilBits();
}

bool ClippingNode::hasContent() const
{
    return !_children.empty();
}

void ClippingNode::setStencil(Node* stencil)
{
    // An unchanged stencil leaves here; going on would send it through a needless exit and enter
    // on a running node.
    if (stencil == _stencil)
    {
        return;
    }
    if (stencil != nullptr)
    {
        stencil->retain();
    }
    if (_stencil != nullptr)
    {
        // The exit hooks need a live stencil, so they run before the release, which may destroy
        // it.
        if (_running)
        {
            _stencil->onExitTransitionDidStart();
            _stencil->onExit();
        }
        _stencil->release();
    }
    _stencil = stencil;
    if (_stencil != nullptr && _running)
    {
        _stencil->onEnter();
        // While a transition is still under way this is skipped: the node's own
        // onEnterTransitionDidFinish passes the call on later.
        if (_isTransitionFinished)
        {
            _stencil->onEnterTransitionDidFinish();
        }
    }
}

void ClippingNode::onEnter()
{
    Node::onEnter();
    if (_stencil != nullptr)
    {
        _stencil->onEnter();
    }
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (_stencil != nullptr)
    {
        _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onExitTransitionDidStart()
{
    // Leaving reverses the order of entering: the stencil goes first, then the base class.
    if (_stencil != nullptr)
    {
        _stencil->onExitTransitionDidStart();
    }
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    if (_stencil != nullptr)
    {
        _stencil->onExit();
    }
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Nothing is queued or pushed yet, so this return needs no matching popGroup or popMatrix. A
    // return further down would have to undo both.
    if (!_visible || !hasContent() || renderer == nullptr)
    {
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The group has a queue of its own, pushed here, so the commands that follow stay together
    // between the opening and the closing one.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmd);

    // A threshold changed after this point takes effect with the next visit, in step with the
    // choice of program below.
    _drawAlphaThreshold = _alphaThreshold;
    if (_alphaThreshold < 1.0f && _stencil != nullptr)
    {
        if (GLProgram* program = cachedProgram(alphaTestProgramKey()))
        {
            // The threshold itself reaches the shared program when this node's stencil draws
            // (onBeforeVisit), so clipping nodes of one frame each clip with their own.
            setProgramRecursively(_stencil, program);
        }
    }

    if (_stencil != nullptr)
    {
        _stencil->visit(renderer, _modelViewTransform, flags);
    }

    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd);

    // The visiting camera decides only about the node's own draw(); the stencil and the children
    // are visited either way.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    // The index carries over from the first loop to the second and relies on the sort above. With
    // local orders -2, -1, 0 and 3 the first loop stops at i = 2, the node draws itself, and the
    // second loop visits the children with 0 and 3.
    size_t i = 0;
    for (; i < _children.size(); ++i)
    {
        Node* child = _children[i];
        if (child->getLocalZOrder() >= 0)
        {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera)
    {
        draw(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i)
    {
        _children[i]->visit(renderer, _modelViewTransform, flags);
    }

    // Queued after all children, so that end() runs only when their drawing inside the group is
    // done.
    _afterVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmd);

    renderer->popGroup();
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void ClippingNode::onBeforeVisit()
{
    // The two later callbacks run even when this returns false, so _stencilClipping still gets its
    // beginContent and end calls.
    if (!_stencilClipping.beginStencil(_inverted))
    {
        if (!s_depthWarned)
        {
            s_depthWarned = true;
            log("ClippingNode: nesting level %d is beyond the %d stencil bits; it clips by the enclosing "
                "shapes "
                "only",
                _stencilClipping.getLayer(), StencilClipping::getStencilBits());
        }
        return;
    }

    if (_drawAlphaThreshold < 1.0f)
    {
        if (GLProgram* program = cachedProgram(alphaTestProgramKey()))
        {
            program->use();
            program->setUniformLocationWith1f(
                program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                _drawAlphaThreshold);
        }
    }
}

void ClippingNode::onAfterDrawStencil()
{
    _stencilClipping.beginContent();
}

void ClippingNode::onAfterVisit()
{
    _stencilClipping.end();
}

} // namespace engine
