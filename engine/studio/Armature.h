#pragma once

#include <string>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Vector.h"
#include "engine/scene/BlendProtocol.h"
#include "engine/scene/Node.h"
#include "engine/studio/Bone.h"

namespace studio
{

class ArmatureAnimation;
class ArmatureData;

// The node that shows one skeleton: a bone per bone description, linked into a tree and updated top down
// every frame after the animation has tweened them; the bones' display nodes are drawn by the armature
// itself, in bone z order.
class Armature : public engine::Node, public engine::BlendProtocol
{
public:
    // Armatures shown inside armatures go no deeper than this; a skeleton that shows itself stops here.
    static constexpr int kMaxNesting = 8;

    // An empty name makes an empty armature "new_armature". Null when the data manager has no skeleton of
    // that name, or when the armature would nest inside itself.
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // The bone of that name, made with its missing ancestors. Null when the skeleton has no such bone or
    // its parent chain loops.
    Bone* createBone(const std::string& boneName);
    // A parent name the armature does not know makes the bone a top bone.
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    virtual void reparentBone(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursive);
    const engine::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    const engine::Vector<Bone*>& getTopBones() const { return _topBoneList; }

    void setBlendFunc(const engine::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const engine::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual void refreshOffset();
    virtual const engine::Vec2& getOffset() const { return _offsetPoint; }
    // Stores the pointer only.
    virtual void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool isArmatureTransformDirty() const { return _armatureTransformDirty; }
    virtual void drawColliderOutlines();
    // Retained, so that an armature keeps working after its file is unloaded from the data manager.
    virtual void setArmatureData(ArmatureData* data);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setAuxiliaryNode(engine::Node* node) { _auxiliaryNode = node; }
    virtual engine::Node* getAuxiliaryNode() const { return _auxiliaryNode; }

    // Node
    void setAnchorPoint(const engine::Vec2& point) override;
    const engine::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform,
               uint32_t parentFlags) override;
    engine::Rect getBoundingBox() const override;
    void update(float dt) override;
    const engine::Mat4& getNodeToParentTransform() const override;

    using engine::Node::draw;
    using engine::Node::visit;

protected:
    Armature() = default;

private:
    void releaseBones();
    Bone* createBone(const std::string& boneName, std::vector<std::string>& path);

    ArmatureData* _armatureData = nullptr;
    engine::Node* _auxiliaryNode = nullptr;
    Bone* _parentBone = nullptr;
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    engine::Map<std::string, Bone*> _boneDic;
    engine::Vector<Bone*> _topBoneList;
    engine::BlendFunc _blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    engine::Vec2 _offsetPoint;
    engine::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;
};

} // namespace studio
