#pragma once

#include <string>

#include "engine/math/Mat4.h"
#include "engine/scene/Sprite.h"
#include "engine/studio/ArmatureDatas.h"

namespace studio
{

class Armature;
class Bone;

// A bone's sprite display: a sprite whose local matrix is its bone's armature-space matrix times the skin's
// fixed offset from the bone. It lays out its quad in the armature's space and draws with the model-view
// matrix the armature loads; it is never a node child of anything.
class Skin : public engine::Sprite
{
public:
    static Skin* create();
    // Null when the sprite-frame cache has no frame of that name.
    static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Skin* create(const std::string& imageFile);

    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& filename) override;

    virtual void setSkinTransform(const BaseData& skinTransform);
    virtual const BaseData& getSkinTransform() const { return _skinData; }
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }

    // The local matrix becomes bone matrix x skin offset; the node's dirty flags are left alone.
    void refreshArmatureTransform();

    void updateTransform() override;
    engine::Mat4 getNodeToWorldTransform() const override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

protected:
    Skin() = default;

private:
    BaseData _skinData;
    Bone* _bone = nullptr;
    Armature* _armature = nullptr;
    engine::Mat4 _skinTransform;
    std::string _displayName;
};

} // namespace studio
