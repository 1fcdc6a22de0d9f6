#include "engine/scene/ClippingNode.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <new>
#include <string>

namespace engine
{

namespace
{

int s_layer = -1;
int s_stencilBits = -1;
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

ClippingNode::ClippingNode()
{
    // Bound once: queuing the commands each frame allocates nothing.
    _beforeVisitCmd.func = [this]() { onBeforeVisit(); };
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    _afterVisitCmd.func = [this]() { onAfterVisit(); };
}

ClippingNode::~ClippingNode()
{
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
    delete node;
    return nullptr;
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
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
    if (s_stencilBits <= 0)
    {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        s_stencilBits = bits > 0 ? bits : 0;
        if (s_stencilBits == 0 && !s_noStencilWarned)
        {
            s_noStencilWarned = true;
            log("ClippingNode: the surface has no stencil buffer; clipping nodes will not clip");
        }
    }
    return true;
}

int ClippingNode::getCurrentStencilLayer()
{
    return s_layer;
}

int ClippingNode::getStencilBits()
{
    return s_stencilBits;
}

bool ClippingNode::hasContent() const
{
    return !_children.empty();
}

void ClippingNode::setStencil(Node* stencil)
{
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
    if (!_visible || !hasContent() || renderer == nullptr)
    {
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmd);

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

    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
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

    _afterVisitCmd.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmd);

    renderer->popGroup();
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void ClippingNode::onBeforeVisit()
{
    const int layer = ++s_layer;
    // Bits beyond the buffer (or beyond an int) cannot hold a shape.
    const int usableBits = s_stencilBits < 31 ? s_stencilBits : 31;
    _beyondStencilBits = layer >= usableBits;

    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);

    if (_beyondStencilBits)
    {
        if (!s_depthWarned)
        {
            s_depthWarned = true;
            log("ClippingNode: nesting level %d is beyond the %d stencil bits; it clips by the enclosing "
                "shapes "
                "only",
                layer, s_stencilBits);
        }
        // The stencil test may pass everything now: keep the shape off the screen by writing no colour.
        glGetBooleanv(GL_COLOR_WRITEMASK, _currentColorWriteMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        return;
    }

    const GLint maskLayer = 1 << layer;
    _layerMaskWithLowerBits = maskLayer | (maskLayer - 1);

    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<GLenum>(value);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(static_cast<GLuint>(maskLayer));

    // Every fragment fails, so this layer's bit is reset over the whole surface and no colour is written.
    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // The stencil's drawing that follows only marks its shape in this layer's bit.
    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);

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
    glDepthMask(_currentDepthWriteMask);
    if (_beyondStencilBits)
    {
        glColorMask(_currentColorWriteMask[0], _currentColorWriteMask[1], _currentColorWriteMask[2],
                    _currentColorWriteMask[3]);
        return;
    }
    // Children draw only where this layer's bit and every enclosing layer's bit are set.
    glStencilFunc(GL_EQUAL, _layerMaskWithLowerBits, static_cast<GLuint>(_layerMaskWithLowerBits));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterVisit()
{
    if (!_beyondStencilBits)
    {
        glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
        glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
        glStencilMask(_currentStencilWriteMask);
        if (!_currentStencilEnabled)
        {
            glDisable(GL_STENCIL_TEST);
        }
    }
    --s_layer;
}

void ClippingNode::drawFullScreenQuadClearStencil()
{
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);

    static const std::string kProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (GLProgram* program = cachedProgram(kProgram))
    {
        static const GLfloat kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        static const GLfloat kCorners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4fv(program->getUniformLocationForName("u_color"), kWhite, 1);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        // Client memory: no buffer may be bound.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (Renderer* renderer = director->getRenderer())
        {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

} // namespace engine
