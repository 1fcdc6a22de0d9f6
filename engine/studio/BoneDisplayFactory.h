#pragma once

#include <string>

namespace engine
{
class Node;
}

namespace studio
{

class Bone;
class DecorativeDisplay;
class Skin;

// Builds display nodes by type and keeps the shown one placed on its bone every frame.
class BoneDisplayFactory
{
public:
    static void buildDisplay(Bone* bone, DecorativeDisplay* display);
    static void buildSpriteDisplay(Bone* bone, DecorativeDisplay* display);
    static void buildArmatureDisplay(Bone* bone, DecorativeDisplay* display);
    static void buildParticleDisplay(Bone* bone, DecorativeDisplay* display);
    static void setUpSpriteDisplay(Bone* bone, DecorativeDisplay* display, const std::string& displayName,
                                   Skin* skin);
    // Once per bone update: sprites are laid out again only when `dirty`.
    static void refreshDisplay(Bone* bone, bool dirty, float dt);
    static void refreshParticleDisplay(Bone* bone, engine::Node* node, float dt);
};

} // namespace studio
