/*
 * Creates the node a bone shows (a skin, a nested armature or a particle system) and keeps it in
 * step with the bone. buildDisplay picks a builder from the display data's type, and the builder
 * stores its node in the DecorativeDisplay. refreshDisplay later works on whichever node the bone
 * currently shows, updating it by type and, on a dirty pass, moving the collider bodies as well.
 * The functions keep no state between calls; results live in the bone's displays.
 */
#include "engine/studio/BoneDisplayFactory.h"

#include "engine/core/Log.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Bone.h"
#include "engine/studio/ColliderDetector.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/Skin.h"
#include "engine/studio/TransformArithmetic.h"

namespace studio
{

namespace
{

std::string withoutExtension(const std::string& name)
{
    // Cuts at the last dot: "hero.arm.png" gives "hero.arm", ".png" gives an empty string, and a
    // name without a dot comes back whole.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

void BoneDisplayFactory::buildDisplay(Bone* bone, DecorativeDisplay* display)
{
    switch (display->getDisplayData()->displayType)
    {
    case CS_DISPLAY_SPRITE:
        buildSpriteDisplay(bone, display);
        break;
    case CS_DISPLAY_ARMATURE:
        buildArmatureDisplay(bone, display);
        break;
    case CS_DISPLAY_PARTICLE:
        buildParticleDisplay(bone, display);
        break;
    default:
        break;
    }
}

void BoneDisplayFactory::buildSpriteDisplay(Bone* bone, DecorativeDisplay* display)
{
    const DisplayData* data = display->getDisplayData();
    const std::string name = withoutExtension(data->displayName);
    // The extension is replaced, so "arm.psd" looks up the sprite frame "arm.png". An empty name
    // gets a blank skin and no lookup.
    Skin* skin = name.empty() ? Skin::create() : Skin::createWithSpriteFrameName(name + ".png");
    // Set before the null check, so the display is handed null when no skin could be made.
    display->setDisplay(skin);
    if (skin == nullptr)
    {
        return;
    }
    skin->setBone(bone);
    setUpSpriteDisplay(bone, display, data->displayName, skin);

    if (Armature* armature = bone->getArmature())
    {
        const ArmatureData* armatureData = armature->getArmatureData();
        // From data version 0.3 the skin's offset comes from the sprite's own data. Older data, or
        // an armature without data, uses the bone's data, which must be set by then.
        if (armatureData != nullptr && armatureData->version >= 0.3f)
        {
            // dynamic: a reader may store another display kind under this type number.
            if (const auto* sprite = dynamic_cast<const SpriteDisplayData*>(data))
            {
                skin->setSkinTransform(sprite->skinTransform);
            }
        }
        else
        {
            skin->setSkinTransform(*bone->getBoneData());
        }
    }
}

void BoneDisplayFactory::setUpSpriteDisplay(Bone* bone, DecorativeDisplay* display,
                                            const std::string& displayName, Skin* skin)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    TextureData* texture =
        manager != nullptr ? manager->getTextureData(withoutExtension(displayName)) : nullptr;
    // Without texture data the skin keeps the anchor it was created with and gets no collider.
    if (texture == nullptr)
    {
        return;
    }
    skin->setAnchorPoint(engine::Vec2(texture->pivotX, texture->pivotY));
    if (!texture->contours.empty())
    {
        if (ColliderDetector* detector = ColliderDetector::create(bone))
        {
            detector->addContours(texture->contours);
            display->setColliderDetector(detector);
        }
    }
}

void BoneDisplayFactory::buildArmatureDisplay(Bone* bone, DecorativeDisplay* display)
{
    display->setDisplay(Armature::create(display->getDisplayData()->displayName, bone));
}

void BoneDisplayFactory::buildParticleDisplay(Bone* bone, DecorativeDisplay* display)
{
    const std::string& path = display->getDisplayData()->displayName;
    engine::ParticleSystemQuad* system = path.empty() ? nullptr : engine::ParticleSystemQuad::create(path);
    if (system == nullptr)
    {
        // The display stays without a node: showing it shows nothing.
        engine::log("BoneDisplayFactory: particle display '%s' of bone '%s' did not load", path.c_str(),
                    bone->getName().c_str());
        return;
    }
    system->removeFromParent();
    system->cleanup();
    if (Armature* armature = bone->getArmature())
    {
        // A parent pointer only, for the system's own space; the armature draws it.
        system->setParent(armature);
    }
    // Reached only with a loaded system; the sprite path, by contrast, also passes null on.
    display->setDisplay(system);
}

void BoneDisplayFactory::refreshDisplay(Bone* bone, bool dirty, float dt)
{
    engine::Node* node = bone->getShownNode();
    if (node == nullptr)
    {
        return;
    }
    switch (bone->getShownNodeType())
    {
    // Particles and nested armatures advance by dt on every call, dirty or not, so they keep
    // animating while the bone stands still.
    case CS_DISPLAY_PARTICLE:
        refreshParticleDisplay(bone, node, dt);
        break;
    case CS_DISPLAY_ARMATURE:
        node->sortAllChildren();
        node->update(dt);
        break;
    case CS_DISPLAY_SPRITE:
        // Leaves the whole function, so a sprite on a clean bone skips the collider step too.
        if (!dirty)
        {
            return;
        }
        if (auto* skin = dynamic_cast<Skin*>(node))
        {
            skin->refreshArmatureTransform();
        }
        break;
    default:
        node->setAdditionalTransform(bone->getArmatureSpaceTransform());
        break;
    }
    if (!dirty)
    {
        return;
    }
    DecorativeDisplay* display = bone->getDisplayManager()->getCurrentDisplay();
    ColliderDetector* detector = display != nullptr ? display->getColliderDetector() : nullptr;
    if (detector == nullptr || bone->getArmature() == nullptr)
    {
        return;
    }
    // The bodies keep the node's rotation and scale but are placed at its anchor point. With an
    // anchor of (10, 5) points and a plain shift of (100, 50), elements 12 and 13, the x and y
    // translation, become 110 and 55.
    engine::Mat4 m = node->getNodeToParentTransform();
    const engine::Vec2 anchor = engine::PointApplyTransform(node->getAnchorPointInPoints(), m);
    m.m[12] = anchor.x;
    m.m[13] = anchor.y;
    detector->transformBodies(engine::TransformConcat(bone->getArmature()->getNodeToParentTransform(), m));
}

void BoneDisplayFactory::refreshParticleDisplay(Bone* bone, engine::Node* node, float dt)
{
    // Splits the bone's matrix into components and applies position and scale only; rotation and
    // skew are not passed to the system.
    BaseData placement;
    TransformArithmetic::mat4ToBaseData(bone->getArmatureSpaceTransform(), placement);
    node->setPosition(placement.x, placement.y);
    node->setScaleX(placement.scaleX);
    node->setScaleY(placement.scaleY);
    node->update(dt);
}

} // namespace studio
