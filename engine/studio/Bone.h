#pragma once

#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"

namespace studio
{

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayManager;
class FrameData;
class Tween;

// One joint of an armature. Its tween writes the pose; update turns pose, node transform and parent into a
// world record and matrix in the armature's space, then refreshes the shown display. Bones never draw: the
// armature draws their displays. A bone's node parent is its armature; its child bones are kept in a list
// of their own, so that node walks (enter, exit, cleanup) reach each bone once.
class Bone : public engine::Node
{
public:
    static Bone* create();
    static Bone* create(const std::string& name);

    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return _boneTransformDirty; }
    virtual engine::Mat4 getArmatureSpaceTransform() const { return _worldTransform; }
    const engine::Mat4& getWorldTransform() const { return _worldTransform; }
    virtual ColliderDetector* getColliderDetector() const;
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* childArmature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    virtual void setKeepDisplay(bool keep) { _keepDisplay = keep; }
    virtual bool isKeepDisplay() const { return _keepDisplay; }
    virtual bool getKeepDisplay() const { return _keepDisplay; }
    virtual void setBlendFunc(const engine::BlendFunc& blendFunc);
    virtual engine::BlendFunc getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    virtual FrameData* getPoseData() const { return _tweenData; }
    virtual BaseData* getWorldData() const { return _worldInfo; }
    Tween* getTween() const { return _tween; }
    float getDataVersion() const { return _dataVersion; }

    // Child bones. Attaching a bone already attached here changes nothing.
    void attachChildBone(Bone* child);
    void detachChildBone(Bone* child, bool recursive);
    void detachFromParentBone(bool recursive);
    // Takes the child out of the list and clears its parent, leaving its display as it is.
    void unlinkChildBone(Bone* child);
    bool hasChildBone(const Bone* child) const;
    void setParentBone(Bone* parent) { _parentBone = parent; }
    Bone* getParentBone() const { return _parentBone; }
    const std::vector<Bone*>& getChildBones() const { return _childBones; }

    engine::Node* getShownNode() const;
    int getShownNodeType() const;
    void showDisplay(int index, bool force);

    // The pose's z order (plus the bone's own from data version 0.3) becomes the bone's local z order.
    void refreshZOrder();
    void combineWithParent(Bone* parent);

    // Node
    void setLocalZOrder(int zOrder) override;
    void update(float delta) override;
    engine::Mat4 getNodeToWorldTransform() const override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const engine::Color3B& parentColor) override;
    void updateColor() override;

protected:
    Bone() = default;

private:
    BoneData* _boneData = nullptr;
    Armature* _armature = nullptr;
    Armature* _childArmature = nullptr;
    DisplayManager* _displayManager = nullptr;
    bool _keepDisplay = false;
    engine::BlendFunc _blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    bool _blendDirty = false;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;
    bool _boneTransformDirty = true;
    engine::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;
    Bone* _armatureParentBone = nullptr;
    float _dataVersion = 0.0f;
    // Retained.
    std::vector<Bone*> _childBones;
};

} // namespace studio
