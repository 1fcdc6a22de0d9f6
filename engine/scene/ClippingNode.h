#pragma once

#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/StencilClipping.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine
{

// Shows its children only inside (inverted: only outside) the shape its stencil node draws. The shape goes
// into one bit of the surface's stencil buffer per level of nesting, so a clipping node inside another is
// clipped by both shapes. With an alpha threshold below 1 the stencil draws with the alpha-test program and
// its pixels count only where their texture alpha is above the threshold, so a sprite can give any outline.
//
// The stencil is not a child: the node keeps it retained and in step with its own enter and exit. Nesting
// deeper than the stencil bits of the surface is logged once; such inner nodes draw their children clipped
// by the enclosing shapes only, and their stencil stays invisible.
class ClippingNode : public Node
{
public:
    static ClippingNode* create();
    // The stencil may be null; without one the children show nowhere (inverted: everywhere).
    static ClippingNode* create(Node* stencil);

    ~ClippingNode() override;

    bool init() override;
    virtual bool init(Node* stencil);
    // True with at least one child; without, the node queues nothing.
    virtual bool hasContent() const;

    Node* getStencil() const { return _stencil; }
    // Retained; a running node hands the enter and exit of the old and new stencil on.
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return _alphaThreshold; }
    // 1 or more switches the test off.
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // The layer of the innermost stencil clipper (of any kind) being drawn now; -1 between frames.
    static int getCurrentStencilLayer();
    // The surface's stencil bits, read at the first initialisation of any clipping node.
    static int getStencilBits();

protected:
    ClippingNode();

    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();

private:
    Node* _stencil = nullptr;
    float _alphaThreshold = 1.0f;
    bool _inverted = false;

    // The layer bit and the GL state found before the node's drawing, put back after it.
    StencilClipping _stencilClipping;
    // The threshold of the visit, sent to the alpha-test program when this node's stencil draws.
    float _drawAlphaThreshold = 1.0f;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;
};

} // namespace engine
