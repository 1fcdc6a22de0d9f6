// The JSON form of armature files (".json", ".ExportJson").
#include "engine/studio/DataReaderHelper.h"

#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/JsonAccessor.h"

namespace studio
{

namespace
{

using rapidjson::Value;

// Shorthand for the shared accessor. The pointer is dereferenced unchecked, so the instance must
// exist.
const JsonAccessor& json()
{
    return *JsonAccessor::getInstance();
}

// Null is passed as the default to detect a missing text, because building a std::string from a
// null pointer is undefined. The caller gets an empty string instead.
std::string readName(const Value& value, const char* key)
{
    const char* text = json().readString(value, key, nullptr);
    return text != nullptr ? std::string(text) : std::string();
}

// A missing component counts as 255, so an empty colour object gives opaque white. hasColor
// records that a colour was given, since the values alone could not tell that apart from a
// default.
void readColor(const Value& colour, BaseData& node)
{
    node.a = json().readInt(colour, "a", 255);
    node.r = json().readInt(colour, "r", 255);
    node.g = json().readInt(colour, "g", 255);
    node.b = json().readInt(colour, "b", 255);
    node.hasColor = true;
}

// Shared by bones and frames. Missing keys get the defaults written here, position 0 and scale 1,
// whereas the binary reader leaves the constructed values. Only x and y take the content scale: 40
// at 0.5 becomes 20.
void readTransform(const Value& value, BaseData& node, const LoadContext& context)
{
    node.x = json().readFloat(value, "x", 0) * context.contentScale;
    node.y = json().readFloat(value, "y", 0) * context.contentScale;
    node.zOrder = json().readInt(value, "z", 0);
    node.skewX = json().readFloat(value, "kX", 0);
    node.skewY = json().readFloat(value, "kY", 0);
    node.scaleX = json().readFloat(value, "cX", 1);
    node.scaleY = json().readFloat(value, "cY", 1);

    if (context.dataVersion >= 1.1f)
    {
        // Without the key, the colour fields and hasColor are left as constructed.
        if (json().hasMember(value, "color"))
        {
            readColor(json().member(value, "color"), node);
        }
    }
    else if (json().hasElement(value, 0))
    {
        // Older data kept the colour as element 0 of the value itself; objects never are arrays.
        readColor(json().element(value, 0), node);
    }
}

// An entry without "displayType" is treated as a sprite. The reference returned is the caller's to
// release; null means that newDisplay gave no object and the entry is skipped.
DisplayData* readDisplay(const Value& value, const LoadContext& context)
{
    DisplayData* display =
        DataReaderHelper::newDisplay(json().readInt(value, "displayType", CS_DISPLAY_SPRITE));
    if (display == nullptr)
    {
        return nullptr;
    }
    switch (display->displayType)
    {
    case CS_DISPLAY_SPRITE:
    {
        display->displayName = readName(value, "name");
        // Skin data is a list of which only element 0 is used. The lookup returns a reference and
        // cannot give null, so a missing element has to be detected with isValid.
        const Value& skin = json().memberElement(value, "skin_data", 0);
        if (json().isValid(skin))
        {
            BaseData& t = static_cast<SpriteDisplayData*>(display)->skinTransform;
            t.x = json().readFloat(skin, "x", 0) * context.contentScale;
            t.y = json().readFloat(skin, "y", 0) * context.contentScale;
            t.scaleX = json().readFloat(skin, "cX", 1);
            t.scaleY = json().readFloat(skin, "cY", 1);
            t.skewX = json().readFloat(skin, "kX", 1);
            t.skewY = json().readFloat(skin, "kY", 1);
        }
        break;
    }
    case CS_DISPLAY_ARMATURE:
        display->displayName = readName(value, "name");
        break;
    case CS_DISPLAY_PARTICLE:
        // Without a "plist" the display is still returned, with its name left as constructed.
        if (const char* plist = json().readString(value, "plist", nullptr))
        {
            display->displayName = DataReaderHelper::particlePath(plist, context);
        }
        break;
    default:
        break;
    }
    return display;
}

// Reads one armature and its bones. The caller takes over the reference. The context is changed:
// it receives the version.
ArmatureData* readArmature(const Value& value, LoadContext& context)
{
    auto* armature = new (std::nothrow) ArmatureData();
    if (armature == nullptr)
    {
        return nullptr;
    }
    armature->name = readName(value, "name");
    // A missing version counts as 0.1, which is below both 0.3 and 1.1 and so selects the oldest
    // forms of frame timing and colour.
    armature->version = json().readFloat(value, "version", 0.1f);
    // Set before the bones, whose colour form depends on it, and left in place for the animations
    // read afterwards.
    context.dataVersion = armature->version;

    const Value& bones = json().member(value, "bone_data");
    // The size falls back to 0 when the key is absent, so the loop does not run and the reference
    // above is not used. The other list readers here rely on the same pairing.
    const int boneCount = json().readArraySize(value, "bone_data", 0);
    for (int i = 0; i < boneCount; ++i)
    {
        const Value& boneValue = json().element(bones, i);
        auto* bone = new (std::nothrow) BoneData();
        if (bone == nullptr)
        {
            // A failed allocation costs this bone only; the loop goes on with the next one.
            continue;
        }
        readTransform(boneValue, *bone, context);
        bone->name = readName(boneValue, "name");
        bone->parentName = readName(boneValue, "parent");
        const Value& displays = json().member(boneValue, "display_data");
        const int displayCount = json().readArraySize(boneValue, "display_data", 0);
        for (int d = 0; d < displayCount; ++d)
        {
            if (DisplayData* display = readDisplay(json().element(displays, d), context))
            {
                bone->appendDisplay(display);
                display->release();
            }
        }
        armature->addBone(bone);
        // Drops the local reference, after which the armature has to keep the bone through
        // addBone.
        bone->release();
    }
    return armature;
}

// Every field gets a value here even when its key is missing, apart from the colour, the easing
// parameters and whichever timing field the version rules out.
FrameData* readFrame(const Value& value, const LoadContext& context)
{
    auto* frame = new (std::nothrow) FrameData();
    if (frame == nullptr)
    {
        return nullptr;
    }
    readTransform(value, *frame, context);
    frame->tweenEasing = json().readInt(value, "twE", 0);
    frame->displayIndex = json().readInt(value, "dI", 0);
    // The default pair is the usual blending for colours already multiplied by their alpha.
    frame->blendFunc.src = static_cast<GLenum>(json().readInt(value, "bd_src", GL_ONE));
    frame->blendFunc.dst = static_cast<GLenum>(json().readInt(value, "bd_dst", GL_ONE_MINUS_SRC_ALPHA));
    frame->tweenEnabled = json().readBool(value, "tweenFrame", true);
    frame->eventName = readName(value, "evt");
    // One timing field is filled, by version: 0.2 reads "dr" as a length, by default 1, while 1.0
    // reads "fi" as a position, by default 0.
    if (context.dataVersion < 0.3f)
    {
        frame->duration = json().readInt(value, "dr", 1);
    }
    else
    {
        frame->frameIndex = json().readInt(value, "fi", 0);
    }
    const int paramCount = json().readArraySize(value, "twEP", 0);
    if (paramCount > 0)
    {
        // A temporary buffer that is gone after this block, so setEasingParams must not hold on to
        // the pointer.
        std::vector<float> params(static_cast<size_t>(paramCount));
        for (int i = 0; i < paramCount; ++i)
        {
            params[static_cast<size_t>(i)] = json().readFloatAt(value, "twEP", i, 0);
        }
        frame->setEasingParams(params.data(), paramCount);
    }
    return frame;
}

// Builds one bone's track. Name and delay are set before any frame is appended, so appendFrame can
// already see them.
MovementBoneData* readBoneMovement(const Value& value, const LoadContext& context)
{
    auto* boneMovement = new (std::nothrow) MovementBoneData();
    if (boneMovement == nullptr)
    {
        return nullptr;
    }
    boneMovement->delay = json().readFloat(value, "dl", 0);
    boneMovement->name = readName(value, "name");
    const Value& frames = json().member(value, "frame_data");
    const int frameCount = json().readArraySize(value, "frame_data", 0);
    for (int i = 0; i < frameCount; ++i)
    {
        if (FrameData* frame = readFrame(json().element(frames, i), context))
        {
            DataReaderHelper::appendFrame(boneMovement, frame, context);
            frame->release();
        }
    }
    // Needs the whole list of frames, hence after the loop; it is called for an empty list too.
    DataReaderHelper::finishBoneMovement(boneMovement, context);
    return boneMovement;
}

MovementData* readMovement(const Value& value, const LoadContext& context)
{
    auto* movement = new (std::nothrow) MovementData();
    if (movement == nullptr)
    {
        return nullptr;
    }
    // A movement loops unless the file says otherwise.
    movement->loop = json().readBool(value, "lp", true);
    movement->durationTween = json().readInt(value, "drTW", 0);
    movement->durationTo = json().readInt(value, "to", 0);
    movement->duration = json().readInt(value, "dr", 0);
    movement->scale = json().hasMember(value, "dr") ? json().readFloat(value, "sc", 1.0f) : 1.0f;
    movement->tweenEasing = json().readInt(value, "twE", 0);
    movement->name = readName(value, "name");

    const Value& boneMovements = json().member(value, "mov_bone_data");
    const int count = json().readArraySize(value, "mov_bone_data", 0);
    for (int i = 0; i < count; ++i)
    {
        if (MovementBoneData* boneMovement = readBoneMovement(json().element(boneMovements, i), context))
        {
            movement->addBoneMovement(boneMovement);
            boneMovement->release();
        }
    }
    return movement;
}

// Elements that yield no movement are skipped, so the animation can hold fewer than the file
// lists.
AnimationData* readAnimation(const Value& value, const LoadContext& context)
{
    auto* animation = new (std::nothrow) AnimationData();
    if (animation == nullptr)
    {
        return nullptr;
    }
    animation->name = readName(value, "name");
    const Value& movements = json().member(value, "mov_data");
    const int count = json().readArraySize(value, "mov_data", 0);
    for (int i = 0; i < count; ++i)
    {
        if (MovementData* movement = readMovement(json().element(movements, i), context))
        {
            animation->addMovement(movement);
            movement->release();
        }
    }
    return animation;
}

// No scaling happens here: sizes, pivots and contour points are stored as written.
TextureData* readTexture(const Value& value)
{
    auto* texture = new (std::nothrow) TextureData();
    if (texture == nullptr)
    {
        return nullptr;
    }
    texture->name = readName(value, "name");
    texture->width = json().readFloat(value, "width", 0);
    texture->height = json().readFloat(value, "height", 0);
    texture->pivotX = json().readFloat(value, "pX", 0);
    texture->pivotY = json().readFloat(value, "pY", 0);
    const Value& contours = json().member(value, "contour_data");
    const int count = json().readArraySize(value, "contour_data", 0);
    for (int i = 0; i < count; ++i)
    {
        const Value& contourValue = json().element(contours, i);
        auto* contour = new (std::nothrow) ContourData();
        if (contour == nullptr)
        {
            continue;
        }
        const Value& vertices = json().member(contourValue, "vertex");
        // Runs backwards, which reverses the winding: three vertices are added as 2, 1, 0. An
        // empty or missing list starts at -1 and adds nothing.
        for (int v = json().readArraySize(contourValue, "vertex", 0) - 1; v >= 0; --v)
        {
            const Value& vertex = json().element(vertices, v);
            contour->addVertex(
                engine::Vec2(json().readFloat(vertex, "x", 0), json().readFloat(vertex, "y", 0)));
        }
        texture->addContour(contour);
        contour->release();
    }
    return texture;
}

} // namespace

// Parses the text and passes its objects to adopt. Lookups go by key, so the order of the members
// in the file does not matter; the order of the steps below does.
void DataReaderHelper::readJsonData(const std::string& text, LoadContext& context)
{
    size_t start = 0;
    // Skips a UTF-8 byte order mark. The length is tested before the bytes are touched, and the
    // casts are needed because plain char may be signed, in which case 0xEF would compare as -17
    // and never match.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    {
        start = 3;
    }
    rapidjson::Document document;
    if (!JsonAccessor::parse(document, text.data() + start, text.size() - start))
    {
        engine::log("DataReaderHelper: armature JSON '%s' does not parse", context.configFilePath.c_str());
        return;
    }
    // Read before the armatures and animations, whose positions are multiplied by it.
    context.contentScale = json().readFloat(document, "content_scale", 1.0f);

    // Armatures go first because they leave the data version in the context, and the frames of the
    // animations below are read by it.
    const Value& armatures = json().member(document, "armature_data");
    for (int i = 0, n = json().readArraySize(document, "armature_data", 0); i < n; ++i)
    {
        adopt(readArmature(json().element(armatures, i), context), context);
    }
    const Value& animations = json().member(document, "animation_data");
    for (int i = 0, n = json().readArraySize(document, "animation_data", 0); i < n; ++i)
    {
        adopt(readAnimation(json().element(animations, i), context), context);
    }
    const Value& textures = json().member(document, "texture_data");
    for (int i = 0, n = json().readArraySize(document, "texture_data", 0); i < n; ++i)
    {
        adopt(readTexture(json().element(textures, i)), context);
    }

    // Sheets are loaded last, after the data has been adopted.
    for (int i = 0, n = json().readArraySize(document, "config_file_path", 0); i < n; ++i)
    {
        const char* entry = json().readStringAt(document, "config_file_path", i, nullptr);
        if (entry == nullptr)
        {
            // The first entry that gives no string ends the loop: sheets before it are loaded,
            // those after it are not.
            break;
        }
        loadSpriteSheet(entry, context);
    }
}

} // namespace studio
