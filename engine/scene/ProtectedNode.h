#pragma once

#include "engine/scene/Node.h"

#include <vector>

namespace engine
{

// A node with a second, private list of children that its own code manages (a widget's image, bar or
// label). Protected children are drawn, entered, exited, cleaned up and coloured with the normal ones, but
// the normal child operations (add, remove, find, remove all) never see them.
//
// Drawing order: normal children below z 0, protected children below z 0, the node itself, then protected
// children from z 0 up, then the remaining normal children.
class ProtectedNode : public Node
{
public:
    static ProtectedNode* create();

    ~ProtectedNode() override;

    // The child must be non-null and without a parent; others are refused with a log line.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    const std::vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // Reaches the protected children too: they are drawn with the normal ones, so they must share the mask.
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

protected:
    ProtectedNode() = default;

    std::vector<Node*> _protectedChildren; // retained
    bool _reorderProtectedChildDirty = false;

private:
    // Calls `f` on every protected child in order; each is kept alive during its call and the walk re-reads
    // the list, so a handler that adds or removes protected children cannot make it touch freed memory.
    template <class F> void forEachProtectedChildKeptAlive(F&& f);
    // Exit calls when running, cleanup when asked, parent cleared; the caller takes it out of the list.
    void detachProtectedChild(Node* child, bool cleanup);
};

} // namespace engine
