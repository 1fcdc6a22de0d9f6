// The compact binary form of armature files (".sbin"): the JSON document's keys, found by key or, where the
// editor's member order is fixed, by position.
#include "engine/studio/DataReaderHelper.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/JsonAccessor.h"

namespace studio
{

namespace
{

// One node of the tree with the loader that owns it.
struct Node
{
    // The loader is handed to every read of the node's key, value, type and children. Both
    // pointers are plain, so a Node is usable only while the loader lives; here that is the local
    // one in readBinaryData.
    const CompactJsonLoader* loader;
    // Null stands for a missing node. The methods below all accept it, which lets callers chain
    // lookups such as object.child(2).child(0) without testing each step.
    const CompactJsonNode* node;

    int count() const { return node != nullptr ? node->childCount() : 0; }
    Node child(int index) const { return {loader, node != nullptr ? node->child(loader, index) : nullptr}; }
    bool valid() const { return node != nullptr; }
    bool is(const char* key) const
    {
        // A node without a key matches nothing. The comparison is exact, so "kX" and "kx" are
        // different keys.
        const char* text = node != nullptr ? node->keyText(loader) : nullptr;
        return text != nullptr && std::strcmp(text, key) == 0;
    }
    // Gives an empty string in place of null, because the number conversions, strcmp and the
    // string assignments in the readers below need a valid pointer.
    const char* text() const
    {
        const char* value = node != nullptr ? node->valueText(loader) : nullptr;
        return value != nullptr ? value : "";
    }
    // Values are kept as text and converted on each call, so "12.5" becomes 12.5f here.
    float toFloat() const { return static_cast<float>(engine::utils::atof(text())); }
    int toInt() const { return textToInt(text()); }
    // Flags are true for the exact text "1"; "true" or "01" would count as false.
    bool isOne() const { return std::strcmp(text(), "1") == 0; }
    // A missing node reports the null type, so a test against kCompactObject needs no null check
    // before it.
    int type() const { return node != nullptr ? node->valueType(loader) : kCompactNull; }
};

// The transform members shared by bones and key frames; false when the key is not one of them.
bool readTransformMember(const Node& member, BaseData& data, const LoadContext& context)
{
    // Positions are multiplied by the content scale, so x = 40 with a scale of 0.5 is stored as
    // 20; skew and scale factors are taken as they stand. A member absent from the file leaves the
    // value the object was constructed with.
    if (member.is("x"))
    {
        data.x = member.toFloat() * context.contentScale;
    }
    else if (member.is("y"))
    {
        data.y = member.toFloat() * context.contentScale;
    }
    else if (member.is("z"))
    {
        data.zOrder = member.toInt();
    }
    else if (member.is("kX"))
    {
        data.skewX = member.toFloat();
    }
    else if (member.is("kY"))
    {
        data.skewY = member.toFloat();
    }
    else if (member.is("cX"))
    {
        data.scaleX = member.toFloat();
    }
    else if (member.is("cY"))
    {
        data.scaleY = member.toFloat();
    }
    else if (member.is("color"))
    {
        // Older data still gets true back for this key, so the caller treats it as handled, but
        // its colour comes from readOldColor.
        if (context.dataVersion >= 1.1f)
        {
            // The components are taken by position in the order a, r, g, b: values 255, 10, 20, 30
            // give alpha 255 and red 10. Requiring four children keeps a differently shaped member
            // from being read as a colour.
            if (member.type() == kCompactObject && member.count() == 4)
            {
                data.a = member.child(0).toInt();
                data.r = member.child(1).toInt();
                data.g = member.child(2).toInt();
                data.b = member.child(3).toInt();
            }
            data.hasColor = true;
        }
    }
    else
    {
        return false;
    }
    return true;
}

// Data older than 1.1 keeps the colour as the object's first member, an object of four.
void readOldColor(const Node& object, BaseData& data, const LoadContext& context)
{
    // This version test is the opposite of the one in readTransformMember, so an object takes its
    // colour from one of the two places and not from both.
    if (context.dataVersion >= 1.1f || object.count() < 1)
    {
        return;
    }
    // The member's key is not looked at; its place and shape decide.
    const Node first = object.child(0);
    // A first member without children, such as a plain name or number, means the object has no
    // colour, and hasColor stays as it was.
    if (first.count() < 1)
    {
        return;
    }
    if (first.type() == kCompactObject && first.count() == 4)
    {
        data.a = first.child(0).toInt();
        data.r = first.child(1).toInt();
        data.g = first.child(2).toInt();
        data.b = first.child(3).toInt();
    }
    data.hasColor = true;
}

// Relies on a fixed member order: 0 is the name, 1 the display type, 2 the skin list of a sprite.
// The caller receives a reference it must release, or null when the entry cannot be used.
DisplayData* readDisplay(const Node& object, const LoadContext& context)
{
    const Node second = object.child(1);
    // The key is checked although the place is fixed, so that an entry with another layout is
    // dropped instead of having some other value taken for its type.
    if (!second.is("displayType"))
    {
        return nullptr;
    }
    DisplayData* display = DataReaderHelper::newDisplay(second.toInt());
    if (display == nullptr)
    {
        return nullptr;
    }
    // The cases go by the type stored in the new object, not by the number in the file. The sprite
    // case casts to SpriteDisplayData and so depends on newDisplay creating that class for
    // CS_DISPLAY_SPRITE.
    switch (display->displayType)
    {
    case CS_DISPLAY_SPRITE:
    {
        display->displayName = object.child(0).text();
        // Only the first element of the skin list is used. When the list is absent the node is
        // null, its count is 0 and skinTransform keeps its constructed values.
        const Node skin = object.child(2).child(0);
        BaseData& t = static_cast<SpriteDisplayData*>(display)->skinTransform;
        for (int i = 0; i < skin.count(); ++i)
        {
            const Node member = skin.child(i);
            if (member.is("x"))
            {
                t.x = member.toFloat() * context.contentScale;
            }
            else if (member.is("y"))
            {
                t.y = member.toFloat() * context.contentScale;
            }
            else if (member.is("cX"))
            {
                t.scaleX = member.toFloat();
            }
            else if (member.is("cY"))
            {
                t.scaleY = member.toFloat();
            }
            else if (member.is("kX"))
            {
                t.skewX = member.toFloat();
            }
            else if (member.is("kY"))
            {
                t.skewY = member.toFloat();
            }
        }
        break;
    }
    case CS_DISPLAY_ARMATURE:
        display->displayName = object.child(0).text();
        break;
    case CS_DISPLAY_PARTICLE:
        // Unlike the name, the plist is searched for by key, so it may stand anywhere in the
        // entry. The context is needed to turn its text into a path.
        for (int i = 0; i < object.count(); ++i)
        {
            if (object.child(i).is("plist"))
            {
                display->displayName = DataReaderHelper::particlePath(object.child(i).text(), context);
            }
        }
        break;
    default:
        break;
    }
    return display;
}

// Returns a reference the caller must release, or null when allocation fails. Members may come in
// any order, since apart from the old colour they are matched by key.
BoneData* readBone(const Node& object, const LoadContext& context)
{
    auto* bone = new (std::nothrow) BoneData();
    if (bone == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < object.count(); ++i)
    {
        const Node member = object.child(i);
        // Transform keys are tried first; a match means that none of the bone's own keys below can
        // apply.
        if (readTransformMember(member, *bone, context))
        {
            continue;
        }
        if (member.is("name"))
        {
            bone->name = member.text();
        }
        else if (member.is("parent"))
        {
            bone->parentName = member.text();
        }
        else if (member.is("display_data"))
        {
            for (int d = 0; d < member.count(); ++d)
            {
                if (DisplayData* display = readDisplay(member.child(d), context))
                {
                    bone->appendDisplay(display);
                    // Gives up the reference that came from newDisplay. From here the bone has to
                    // keep the display alive through the one taken in appendDisplay.
                    display->release();
                }
            }
        }
    }
    // Runs after the loop because the old colour belongs to the object's first place and not to a
    // key the loop could match.
    readOldColor(object, *bone, context);
    return bone;
}

// Reads by position: 1 is the version, 2 the name, 3 the bone list. The context is not const here
// because the version found is written into it.
ArmatureData* readArmature(const Node& object, LoadContext& context)
{
    auto* armature = new (std::nothrow) ArmatureData();
    if (armature == nullptr)
    {
        return nullptr;
    }
    if (object.count() > 1)
    {
        armature->version = object.child(1).toFloat();
    }
    // Must be set before the bones are read, because their colour format is chosen by it. The
    // value stays in the context afterwards, so frames read later are interpreted with the version
    // of the last armature before them.
    context.dataVersion = armature->version;
    armature->name = object.child(2).text();
    const Node bones = object.child(3);
    for (int i = 0; i < bones.count(); ++i)
    {
        if (BoneData* bone = readBone(bones.child(i), context))
        {
            armature->addBone(bone);
            bone->release();
        }
    }
    return armature;
}

// Fills one key frame; keys that are missing leave the constructed values. The frame is returned
// with a reference that readBoneMovement releases after appending it.
FrameData* readFrame(const Node& object, const LoadContext& context)
{
    auto* frame = new (std::nothrow) FrameData();
    if (frame == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < object.count(); ++i)
    {
        const Node member = object.child(i);
        if (readTransformMember(member, *frame, context))
        {
            continue;
        }
        if (member.is("twE"))
        {
            frame->tweenEasing = member.toInt();
        }
        else if (member.is("dI"))
        {
            frame->displayIndex = member.toInt();
        }
        else if (member.is("bd_src"))
        {
            frame->blendFunc.src = static_cast<GLenum>(member.toInt());
        }
        else if (member.is("bd_dst"))
        {
            frame->blendFunc.dst = static_cast<GLenum>(member.toInt());
        }
        else if (member.is("tweenFrame"))
        {
            frame->tweenEnabled = member.isOne();
        }
        else if (member.is("evt"))
        {
            frame->eventName = member.text();
        }
        else if (member.is("dr"))
        {
            // Timing has two forms split at version 0.3. With version 0.2, "dr" = 5 sets a
            // duration of 5 and "fi" is ignored; with version 1.0, "fi" = 12 sets frame index 12
            // and "dr" is ignored.
            if (context.dataVersion < 0.3f)
            {
                frame->duration = member.toInt();
            }
        }
        else if (member.is("fi"))
        {
            if (context.dataVersion >= 0.3f)
            {
                frame->frameIndex = member.toInt();
            }
        }
        else if (member.is("twEP") && member.count() > 0)
        {
            // The values are gathered in one buffer because setEasingParams takes a pointer and a
            // count. The buffer is destroyed at the end of this branch, so the pointer must not be
            // kept.
            std::vector<float> params(static_cast<size_t>(member.count()));
            for (int p = 0; p < member.count(); ++p)
            {
                params[static_cast<size_t>(p)] = member.child(p).toFloat();
            }
            frame->setEasingParams(params.data(), member.count());
        }
    }
    readOldColor(object, *frame, context);
    return frame;
}

// Collects the key frames of one bone within a movement, in file order. A frame that could not be
// allocated is skipped and the rest are still read.
MovementBoneData* readBoneMovement(const Node& object, const LoadContext& context)
{
    auto* boneMovement = new (std::nothrow) MovementBoneData();
    if (boneMovement == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < object.count(); ++i)
    {
        const Node member = object.child(i);
        if (member.is("name"))
        {
            boneMovement->name = member.text();
        }
        else if (member.is("dl"))
        {
            boneMovement->delay = member.toFloat();
        }
        else if (member.is("frame_data"))
        {
            for (int f = 0; f < member.count(); ++f)
            {
                if (FrameData* frame = readFrame(member.child(f), context))
                {
                    DataReaderHelper::appendFrame(boneMovement, frame, context);
                    frame->release();
                }
            }
        }
    }
    // Called once the loop is over, so it sees the complete frame list and the name and delay
    // wherever they stood in the object. It also runs when there were no frames.
    DataReaderHelper::finishBoneMovement(boneMovement, context);
    return boneMovement;
}

MovementData* readMovement(const Node& object, const LoadContext& context)
{
    auto* movement = new (std::nothrow) MovementData();
    if (movement == nullptr)
    {
        return nullptr;
    }
    // Set before the loop so that a movement without "sc" has scale 1 while a value from the file
    // still replaces it.
    movement->scale = 1.0f;
    for (int i = 0; i < object.count(); ++i)
    {
        const Node member = object.child(i);
        if (member.is("name"))
        {
            movement->name = member.text();
        }
        else if (member.is("lp"))
        {
            movement->loop = member.isOne();
        }
        else if (member.is("drTW"))
        {
            movement->durationTween = member.toInt();
        }
        else if (member.is("to"))
        {
            movement->durationTo = member.toInt();
        }
        else if (member.is("dr"))
        {
            movement->duration = member.toInt();
        }
        else if (member.is("sc"))
        {
            movement->scale = member.toFloat();
        }
        else if (member.is("twE"))
        {
            movement->tweenEasing = member.toInt();
        }
        else if (member.is("mov_bone_data"))
        {
            // Each element describes one bone's part in this movement. The movement is given the
            // result, and the local reference is then released.
            for (int b = 0; b < member.count(); ++b)
            {
                if (MovementBoneData* boneMovement = readBoneMovement(member.child(b), context))
                {
                    movement->addBoneMovement(boneMovement);
                    boneMovement->release();
                }
            }
        }
    }
    return movement;
}

// Groups the movements under one animation name. The context is passed down for the frames, which
// need its scale and version.
AnimationData* readAnimation(const Node& object, const LoadContext& context)
{
    auto* animation = new (std::nothrow) AnimationData();
    if (animation == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < object.count(); ++i)
    {
        const Node member = object.child(i);
        if (member.is("name"))
        {
            animation->name = member.text();
        }
        else if (member.is("mov_data"))
        {
            for (int m = 0; m < member.count(); ++m)
            {
                if (MovementData* movement = readMovement(member.child(m), context))
                {
                    animation->addMovement(movement);
                    movement->release();
                }
            }
        }
    }
    return animation;
}

ContourData* readContour(const Node& object)
{
    auto* contour = new (std::nothrow) ContourData();
    if (contour == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < object.count(); ++i)
    {
        const Node member = object.child(i);
        if (!member.is("vertex"))
        {
            continue;
        }
        // Goes from the last vertex to the first, so file order 0, 1, 2 is stored as 2, 1, 0 and
        // the winding of the outline is reversed.
        for (int v = member.count() - 1; v >= 0; --v)
        {
            const Node vertex = member.child(v);
            // Coordinates are taken by position, x then y, and the content scale is not applied.
            contour->addVertex(engine::Vec2(vertex.child(0).toFloat(), vertex.child(1).toFloat()));
        }
        // Only the first "vertex" member counts; whatever follows it is not looked at.
        break;
    }
    return contour;
}

// Takes no context: sizes, pivots and contours are stored unscaled, whatever content scale the
// file gives.
TextureData* readTexture(const Node& object)
{
    auto* texture = new (std::nothrow) TextureData();
    if (texture == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < object.count(); ++i)
    {
        const Node member = object.child(i);
        if (member.is("name"))
        {
            texture->name = member.text();
        }
        else if (member.is("width"))
        {
            texture->width = member.toFloat();
        }
        else if (member.is("height"))
        {
            texture->height = member.toFloat();
        }
        else if (member.is("pX"))
        {
            texture->pivotX = member.toFloat();
        }
        else if (member.is("pY"))
        {
            texture->pivotY = member.toFloat();
        }
        else if (member.is("contour_data"))
        {
            for (int c = 0; c < member.count(); ++c)
            {
                if (ContourData* contour = readContour(member.child(c)))
                {
                    texture->addContour(contour);
                    contour->release();
                }
            }
        }
    }
    return texture;
}

} // namespace

// Loads the tree, hands armatures, animations and textures to adopt in file order, then loads the
// sprite sheets in a second pass. A refused file is logged and leaves the context unchanged.
void DataReaderHelper::readBinaryData(const unsigned char* bytes, size_t size, LoadContext& context)
{
    // Nodes point into this object, which is destroyed on return, so nothing that outlives the
    // call may hold a pointer into the tree.
    CompactJsonLoader loader;
    if (bytes == nullptr || !loader.load(reinterpret_cast<const char*>(bytes), size))
    {
        engine::log("DataReaderHelper: binary armature file '%s' refused", context.configFilePath.c_str());
        return;
    }
    const Node root{&loader, loader.getRootNode()};
    if (!root.valid() || root.type() != kCompactObject)
    {
        return;
    }
    // Reset first, so that a file without "content_scale" does not inherit a value already in the
    // context.
    context.contentScale = 1.0f;
    // Members act in file order: "content_scale" affects only what follows it, and "armature_data"
    // must precede "animation_data" for the frames to be read with that file's version.
    for (int i = 0; i < root.count(); ++i)
    {
        const Node member = root.child(i);
        if (member.is("content_scale"))
        {
            context.contentScale = member.toFloat();
        }
        else if (member.is("armature_data"))
        {
            for (int a = 0; a < member.count(); ++a)
            {
                // The reader returns null when allocation fails and the result is not tested here,
                // so adopt has to cope with null.
                adopt(readArmature(member.child(a), context), context);
            }
        }
        else if (member.is("animation_data"))
        {
            for (int a = 0; a < member.count(); ++a)
            {
                adopt(readAnimation(member.child(a), context), context);
            }
        }
        else if (member.is("texture_data"))
        {
            for (int t = 0; t < member.count(); ++t)
            {
                adopt(readTexture(member.child(t)), context);
            }
        }
    }

    // Sheets load only while the data manager auto-loads them (loadSpriteSheet checks).
    {
        // A separate pass puts sheet loading after all the data has been adopted, even if
        // "config_file_path" stands earlier in the file.
        for (int i = 0; i < root.count(); ++i)
        {
            const Node member = root.child(i);
            if (!member.is("config_file_path"))
            {
                continue;
            }
            for (int s = 0; s < member.count(); ++s)
            {
                loadSpriteSheet(member.child(s).text(), context);
            }
        }
    }
}

} // namespace studio
