/*
 * Turns armature files into skeleton, animation and texture records held by ArmatureDataManager.
 * loadFile notes the path, reads the bytes and picks a decoder by extension; the XML decoder
 * builds records bottom-up, frames into bone movements into movements into animations, and hands
 * each finished one to adopt. A LoadContext travels with the decode and carries the paths and
 * versions that select the rules. Each record starts with one reference owned by its creator,
 * which must release it once a container has taken it. Armatures must be registered before
 * animations, because an animation's bones are checked against its armature.
 */
#include "engine/studio/DataReaderHelper.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <tinyxml2.h>

#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/TransformArithmetic.h"

using tinyxml2::XMLElement;

namespace studio
{

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr float kDegreesToRadians = 0.017453292f;

// A new record owned by the caller (reference count 1); released once a container holds it.
template <class T> T* newRecord()
{
    return new (std::nothrow) T();
}

std::string textAttribute(const XMLElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? std::string(value) : std::string();
}

// A "twE" attribute: "NaN" is linear, and the editor's 2 means sine in-out.
void readXmlEasing(const XMLElement* element, int& tweenEasing)
{
    const char* text = element->Attribute("twE");
    if (text == nullptr)
    {
        return;
    }
    if (std::strcmp(text, "NaN") == 0)
    {
        tweenEasing = 0;
        return;
    }
    // Parsing into a copy seeded with the current value keeps the caller's easing when the text is
    // not a number.
    int value = tweenEasing;
    if (element->QueryIntAttribute("twE", &value) == tinyxml2::XML_SUCCESS)
    {
        tweenEasing = value == 2 ? 3 : value;
    }
}

struct XmlNames
{
    const char* x;
    const char* y;
    const char* pivotX;
    const char* pivotY;
};

XmlNames xmlNamesFor(float xmlVersion)
{
    if (xmlVersion >= 2.0f)
    {
        return {"engine_x", "engine_y", "engine_pX", "engine_pY"};
    }
    return {"x", "y", "pX", "pY"};
}

// The default covers mode 0, which is what a frame without "bd" passes: source colours are taken
// as already multiplied by their alpha. Mode 8 adds the source on top of what is there.
engine::BlendFunc blendFromXml(int mode)
{
    switch (mode)
    {
    case 3:
        return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case 5:
        return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case 8:
        return {GL_SRC_ALPHA, GL_ONE};
    default:
        return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    }
}

// One colour channel of a colour transform: the multiplier is a percentage of 255.
int colorChannel(const XMLElement* transform, const char* valueName, const char* multiplierName, int value,
                 int multiplier)
{
    // The incoming value and multiplier act as defaults, since tinyxml2 leaves the target alone
    // when an attribute is missing or malformed. A multiplier of 50 with an offset of 10 gives
    // 2.55 * 50 + 10 = 137.5 before the cast to int.
    transform->QueryIntAttribute(valueName, &value);
    transform->QueryIntAttribute(multiplierName, &multiplier);
    return engine::saturatingCast<int>(2.55 * multiplier + value);
}

// Reads one key frame and returns it with one reference for the caller, or null when memory runs
// out. `parentFrame` is the parent bone's raw XML key frame in force at the same moment; null
// leaves position and skew relative to whatever the file used.
FrameData* readXmlFrame(const XMLElement* element, const XMLElement* parentFrame, const LoadContext& context)
{
    FrameData* frame = newRecord<FrameData>();
    if (frame == nullptr)
    {
        return nullptr;
    }
    const XmlNames names = xmlNamesFor(context.xmlVersion);
    if (const char* text = element->Attribute("mov"))
    {
        frame->movementName = text;
    }
    if (const char* text = element->Attribute("evt"))
    {
        frame->eventName = text;
    }
    if (const char* text = element->Attribute("sd"))
    {
        frame->soundName = text;
    }
    if (const char* text = element->Attribute("sdE"))
    {
        frame->soundEffectName = text;
    }
    element->QueryBoolAttribute("tweenFrame", &frame->tweenEnabled);

    float value = 0.0f;
    if (element->QueryFloatAttribute(names.x, &value) == tinyxml2::XML_SUCCESS)
    {
        frame->x = value;
    }
    // The file's y axis runs opposite to the runtime's, so y and the kY angle are both negated: y
    // 20 becomes -20, and kY 90 becomes about -1.571 radians, while kX 90 becomes +1.571.
    if (element->QueryFloatAttribute(names.y, &value) == tinyxml2::XML_SUCCESS)
    {
        frame->y = -value;
    }
    element->QueryFloatAttribute("cX", &frame->scaleX);
    element->QueryFloatAttribute("cY", &frame->scaleY);
    if (element->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS)
    {
        frame->skewX = value * kDegreesToRadians;
    }
    if (element->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS)
    {
        frame->skewY = value * -kDegreesToRadians;
    }
    element->QueryFloatAttribute("twR", &frame->tweenRotation);
    element->QueryIntAttribute("dr", &frame->duration);
    element->QueryIntAttribute("dI", &frame->displayIndex);
    element->QueryIntAttribute("z", &frame->zOrder);

    int blendMode = 0;
    element->QueryIntAttribute("bd", &blendMode);
    frame->blendFunc = blendFromXml(blendMode);

    if (const XMLElement* transform = element->FirstChildElement("colorTransform"))
    {
        // Absent channels read as fully multiplied; blue keeps the editor's own defaults.
        frame->a = colorChannel(transform, "a", "aM", 0, 100);
        frame->r = colorChannel(transform, "r", "rM", 0, 100);
        frame->g = colorChannel(transform, "g", "gM", 0, 100);
        frame->b = colorChannel(transform, "b", "bM", 100, 0);
        frame->hasColor = true;
    }
    readXmlEasing(element, frame->tweenEasing);

    if (parentFrame != nullptr)
    {
        // Old data stores frames in world space; the runtime wants them relative to the parent bone.
        BaseData parent;
        // The parent gets the same sign flips and unit conversion as the frame above, so that both
        // are in one space when the relative transform is taken. Only its position and skew are
        // read; its scale stays at BaseData's default.
        if (parentFrame->QueryFloatAttribute(names.x, &value) == tinyxml2::XML_SUCCESS)
        {
            parent.x = value;
        }
        if (parentFrame->QueryFloatAttribute(names.y, &value) == tinyxml2::XML_SUCCESS)
        {
            parent.y = -value;
        }
        if (parentFrame->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS)
        {
            parent.skewX = value * kDegreesToRadians;
        }
        if (parentFrame->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS)
        {
            parent.skewY = value * -kDegreesToRadians;
        }
        TransformArithmetic::makeRelativeToParent(*frame, parent);
    }
    return frame;
}

// Reads the track of one bone within a movement. The frames in the file carry durations rather
// than start positions, so each start is the sum of the durations before it: durations 10 and 5
// give indices 0 and 10 and a track duration of 15. The parent's track is read from its XML, not
// from decoded frames, because those may already be relative to their own parent.
MovementBoneData* readXmlBoneMovement(const XMLElement* element, const XMLElement* parentElement,
                                      const LoadContext& context)
{
    MovementBoneData* boneMovement = newRecord<MovementBoneData>();
    if (boneMovement == nullptr)
    {
        return nullptr;
    }
    element->QueryFloatAttribute("sc", &boneMovement->scale);
    // A positive delay is stored one lower, so 1 becomes 0 and 0.25 becomes -0.75; zero and
    // negative values are kept, and an absent one gives 0.
    float delay = 0.0f;
    if (element->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS && delay > 0.0f)
    {
        delay -= 1.0f;
    }
    boneMovement->delay = delay;
    boneMovement->name = textAttribute(element, "name");

    std::vector<const XMLElement*> parentFrames;
    if (parentElement != nullptr)
    {
        for (const XMLElement* f = parentElement->FirstChildElement("f"); f != nullptr;
             f = f->NextSiblingElement("f"))
        {
            parentFrames.push_back(f);
        }
    }

    // The parent's key frame in force at each of this bone's key frames.
    // In 64 bits: durations come from the file and their sums must not overflow.
    long long total = 0;
    // These describe a window onto the parent's track: the next frame to try, then the start,
    // length and element of the current one. They persist across the loop so that the walk resumes
    // where the previous key frame left it.
    size_t parentIndex = 0;
    long long parentStart = 0;
    int parentLength = 0;
    const XMLElement* parentFrame = nullptr;
    for (const XMLElement* f = element->FirstChildElement("f"); f != nullptr; f = f->NextSiblingElement("f"))
    {
        if (parentElement != nullptr)
        {
            // Steps on until the current parent frame covers `total`. With parent durations 10 and
            // 5, a key frame at 12 leaves the window [0, 10) and settles on the second parent
            // frame, which starts at 10. When the parent's frames run out, the last one stays in
            // force; a parent without frames leaves null, and the key frame is not converted.
            while (parentIndex < parentFrames.size())
            {
                const long long parentEnd = parentStart + parentLength;
                if (parentFrame != nullptr && parentStart <= total && total < parentEnd)
                {
                    break;
                }
                parentFrame = parentFrames[parentIndex];
                parentStart = parentEnd;
                parentFrame->QueryIntAttribute("dr", &parentLength);
                ++parentIndex;
            }
        }
        FrameData* frame = readXmlFrame(f, parentElement != nullptr ? parentFrame : nullptr, context);
        if (frame == nullptr)
        {
            continue;
        }
        boneMovement->addFrame(frame);
        frame->frameIndex = engine::saturatingCast<int>(static_cast<double>(total));
        total += frame->duration;
        boneMovement->duration = static_cast<float>(total);
        frame->release();
    }

    DataReaderHelper::unwrapRotations(boneMovement);
    DataReaderHelper::addClosingFrame(boneMovement);
    return boneMovement;
}

MovementData* readXmlMovement(const XMLElement* element, const ArmatureData* armature,
                              const LoadContext& context)
{
    MovementData* movement = newRecord<MovementData>();
    if (movement == nullptr)
    {
        return nullptr;
    }
    movement->name = textAttribute(element, "name");
    element->QueryIntAttribute("dr", &movement->duration);
    element->QueryIntAttribute("to", &movement->durationTo);
    element->QueryIntAttribute("drTW", &movement->durationTween);
    int loop = 0;
    if (element->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS)
    {
        movement->loop = loop != 0;
    }
    readXmlEasing(element, movement->tweenEasing);

    for (const XMLElement* b = element->FirstChildElement("b"); b != nullptr; b = b->NextSiblingElement("b"))
    {
        const std::string boneName = textAttribute(b, "name");
        // When a bone is listed twice, the first track wins.
        if (movement->getBoneMovement(boneName) != nullptr)
        {
            continue;
        }
        const BoneData* bone = armature->getBone(boneName);
        if (bone == nullptr)
        {
            // Key frames for a bone the skeleton does not have could never be shown.
            engine::log("DataReaderHelper: movement '%s' names unknown bone '%s'; skipped",
                        movement->name.c_str(), boneName.c_str());
            continue;
        }
        // The parent's track is searched for over the whole movement, as it may come after its
        // child in the file. If the movement has no track for the parent, null is passed and the
        // frames are stored without conversion.
        const XMLElement* parentElement = nullptr;
        if (!bone->parentName.empty())
        {
            for (const XMLElement* p = element->FirstChildElement("b"); p != nullptr;
                 p = p->NextSiblingElement("b"))
            {
                const char* name = p->Attribute("name");
                if (name != nullptr && bone->parentName == name)
                {
                    parentElement = p;
                    break;
                }
            }
        }
        if (MovementBoneData* boneMovement = readXmlBoneMovement(b, parentElement, context))
        {
            movement->addBoneMovement(boneMovement);
            boneMovement->release();
        }
    }
    return movement;
}

// Bones are read as a flat list: the hierarchy is kept just as parent names, so the reader makes
// no demand on parents coming before children.
ArmatureData* readXmlArmature(const XMLElement* element)
{
    ArmatureData* armature = newRecord<ArmatureData>();
    if (armature == nullptr)
    {
        return nullptr;
    }
    armature->name = textAttribute(element, "name");
    for (const XMLElement* b = element->FirstChildElement("b"); b != nullptr; b = b->NextSiblingElement("b"))
    {
        BoneData* bone = newRecord<BoneData>();
        if (bone == nullptr)
        {
            continue;
        }
        bone->name = textAttribute(b, "name");
        if (const char* parent = b->Attribute("parent"))
        {
            bone->parentName = parent;
        }
        b->QueryIntAttribute("z", &bone->zOrder);
        for (const XMLElement* d = b->FirstChildElement("d"); d != nullptr; d = d->NextSiblingElement("d"))
        {
            int isArmature = 0;
            d->QueryIntAttribute("isArmature", &isArmature);
            DisplayData* display =
                DataReaderHelper::newDisplay(isArmature != 0 ? CS_DISPLAY_ARMATURE : CS_DISPLAY_SPRITE);
            if (display == nullptr)
            {
                continue;
            }
            if (const char* name = d->Attribute("name"))
            {
                display->displayName = name;
            }
            bone->appendDisplay(display);
            display->release();
        }
        armature->addBone(bone);
        bone->release();
    }
    return armature;
}

TextureData* readXmlTexture(const XMLElement* element, const LoadContext& context)
{
    TextureData* texture = newRecord<TextureData>();
    if (texture == nullptr)
    {
        return nullptr;
    }
    const XmlNames names = xmlNamesFor(context.xmlVersion);
    if (const char* name = element->Attribute("name"))
    {
        texture->name = name;
    }
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    element->QueryFloatAttribute(names.pivotX, &pivotX);
    element->QueryFloatAttribute(names.pivotY, &pivotY);
    element->QueryFloatAttribute("width", &width);
    element->QueryFloatAttribute("height", &height);
    // A texture without a size keeps its pivot at the centre rather than dividing by zero.
    if (width != 0.0f)
    {
        // Pixels become a fraction of the size: 25 in a width of 100 gives 0.25.
        texture->pivotX = pivotX / width;
    }
    if (height != 0.0f)
    {
        // The fraction is measured from the opposite edge because the y axis flips: a pivot of 10
        // in a height of 50 gives (50 - 10) / 50 = 0.8.
        texture->pivotY = (height - pivotY) / height;
    }
    for (const XMLElement* con = element->FirstChildElement("con"); con != nullptr;
         con = con->NextSiblingElement("con"))
    {
        ContourData* contour = newRecord<ContourData>();
        if (contour == nullptr)
        {
            continue;
        }
        for (const XMLElement* vt = con->FirstChildElement("con_vt"); vt != nullptr;
             vt = vt->NextSiblingElement("con_vt"))
        {
            float x = 0.0f;
            float y = 0.0f;
            vt->QueryFloatAttribute("x", &x);
            vt->QueryFloatAttribute("y", &y);
            contour->addVertex(engine::Vec2(x, -y));
        }
        texture->addContour(contour);
        contour->release();
    }
    return texture;
}

} // namespace

// Built once, on the first call. If that allocation fails, the null is kept and later calls return
// it too.
DataReaderHelper* DataReaderHelper::getInstance()
{
    static DataReaderHelper* s_reader = new (std::nothrow) DataReaderHelper();
    return s_reader;
}

bool DataReaderHelper::isFileLoaded(const std::string& filePath) const
{
    return std::find(_loadedFiles.begin(), _loadedFiles.end(), filePath) != _loadedFiles.end();
}

// Drops just the note that the path was read; this does not touch the records already in the data
// manager.
void DataReaderHelper::forgetFile(const std::string& filePath)
{
    auto it = std::find(_loadedFiles.rbegin(), _loadedFiles.rend(), filePath);
    if (it != _loadedFiles.rend())
    {
        // A reverse iterator's base() points one element past the one it refers to, so stepping it
        // once first gives the forward iterator that erase needs. For the last element this works
        // out as end() - 1.
        _loadedFiles.erase(std::next(it).base());
    }
}

void DataReaderHelper::loadFile(const std::string& filePath)
{
    if (isFileLoaded(filePath))
    {
        return;
    }
    // Noted before the read, so a file that is missing or does not parse also counts as loaded and
    // is not tried again until forgetFile.
    _loadedFiles.push_back(filePath);

    // For "armature/hero.xml" the base path becomes "armature/" and the extension ".xml"; both
    // keep their separator because the joins and comparisons rely on it. The extension match is
    // case-sensitive.
    const size_t slash = filePath.find_last_of('/');
    const size_t dot = filePath.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : filePath.substr(dot);

    LoadContext context;
    context.configFilePath = filePath;
    context.baseFilePath = slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);

    const engine::Data data = engine::FileUtils::getInstance()->getDataFromFile(filePath);
    if (data.isNull())
    {
        engine::log("DataReaderHelper: cannot read armature file '%s'", filePath.c_str());
        return;
    }
    if (extension == ".xml")
    {
        readXmlData(std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize())),
                    context);
    }
    else if (extension == ".json" || extension == ".ExportJson")
    {
        readJsonData(std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize())),
                     context);
    }
    else if (extension == ".sbin")
    {
        readBinaryData(data.getBytes(), size_t(data.getSize()), context);
    }
}

void DataReaderHelper::readXmlData(const std::string& text, LoadContext& context)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
    {
        engine::log("DataReaderHelper: armature XML '%s' does not parse: %s", context.configFilePath.c_str(),
                    document.ErrorStr());
        return;
    }
    const XMLElement* root = document.RootElement();
    if (root == nullptr)
    {
        return;
    }
    context.xmlVersion = 0.0f;
    root->QueryFloatAttribute("version", &context.xmlVersion);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (manager == nullptr)
    {
        return;
    }

    if (const XMLElement* group = root->FirstChildElement("armatures"))
    {
        for (const XMLElement* e = group->FirstChildElement("armature"); e != nullptr;
             e = e->NextSiblingElement("armature"))
        {
            adopt(readXmlArmature(e), context);
        }
    }
    if (const XMLElement* group = root->FirstChildElement("animations"))
    {
        for (const XMLElement* e = group->FirstChildElement("animation"); e != nullptr;
             e = e->NextSiblingElement("animation"))
        {
            const std::string name = textAttribute(e, "name");
            // The lookup spans what the manager holds so far, so an animation may belong to an
            // armature from a file loaded earlier.
            const ArmatureData* armature = manager->getArmatureData(name);
            if (armature == nullptr)
            {
                engine::log("DataReaderHelper: animation '%s' has no armature loaded; skipped", name.c_str());
                continue;
            }
            AnimationData* animation = newRecord<AnimationData>();
            if (animation == nullptr)
            {
                continue;
            }
            animation->name = name;
            for (const XMLElement* mov = e->FirstChildElement("mov"); mov != nullptr;
                 mov = mov->NextSiblingElement("mov"))
            {
                if (MovementData* movement = readXmlMovement(mov, armature, context))
                {
                    animation->addMovement(movement);
                    movement->release();
                }
            }
            adopt(animation, context);
        }
    }
    if (const XMLElement* group = root->FirstChildElement("TextureAtlas"))
    {
        for (const XMLElement* e = group->FirstChildElement("SubTexture"); e != nullptr;
             e = e->NextSiblingElement("SubTexture"))
        {
            adopt(readXmlTexture(e, context), context);
        }
    }
}

void DataReaderHelper::unwrapRotations(MovementBoneData* boneMovement)
{
    const auto& frames = boneMovement->frames;
    // Goes from the last frame to the first because each correction moves the earlier frame, which
    // then serves as the later one of the next pair; the last frame is left as it is. With zero or
    // one frame, `j-- > 1` ends the loop at once, before the unsigned index could wrap.
    for (size_t j = frames.size(); j-- > 1;)
    {
        FrameData* later = frames.at(j);
        FrameData* earlier = frames.at(j - 1);
        const float differenceX = later->skewX - earlier->skewX;
        const float differenceY = later->skewY - earlier->skewY;
        // With 3.0 followed by -3.0 the difference is -6.0, so the earlier angle becomes 3.0 -
        // 6.283 = -3.283 and the step shrinks to 0.283. One turn at most is added or removed per
        // pair and axis.
        if (differenceX < -kPi || differenceX > kPi)
        {
            earlier->skewX =
                static_cast<float>(differenceX < 0 ? earlier->skewX - 2 * kPi : earlier->skewX + 2 * kPi);
        }
        if (differenceY < -kPi || differenceY > kPi)
        {
            earlier->skewY =
                static_cast<float>(differenceY < 0 ? earlier->skewY - 2 * kPi : earlier->skewY + 2 * kPi);
        }
    }
}

void DataReaderHelper::addClosingFrame(MovementBoneData* boneMovement)
{
    if (boneMovement->frames.empty())
    {
        return;
    }
    FrameData* closing = newRecord<FrameData>();
    if (closing == nullptr)
    {
        return;
    }
    // The copy stands where the last key frame ends: with frames at 0 and 10 and a duration of 15,
    // it gets index 15, so the durations must be summed before this call. The index is set after
    // the copy so that it has the last word.
    closing->copy(boneMovement->frames.back());
    closing->frameIndex = engine::saturatingCast<int>(boneMovement->duration);
    boneMovement->addFrame(closing);
    closing->release();
}

// The release runs whether or not a manager exists, so a record that finds no taker does not leak.
// It comes after the insertion, which reads the name from the record and needs it alive. The other
// two overloads follow the same steps.
void DataReaderHelper::adopt(ArmatureData* armature, const LoadContext& context)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (armature != nullptr && manager != nullptr)
    {
        manager->addArmatureData(armature->name, armature, context.configFilePath);
    }
    if (armature != nullptr)
    {
        armature->release();
    }
}

void DataReaderHelper::adopt(AnimationData* animation, const LoadContext& context)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (animation != nullptr && manager != nullptr)
    {
        manager->addAnimationData(animation->name, animation, context.configFilePath);
    }
    if (animation != nullptr)
    {
        animation->release();
    }
}

void DataReaderHelper::adopt(TextureData* texture, const LoadContext& context)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (texture != nullptr && manager != nullptr)
    {
        manager->addTextureData(texture->name, texture, context.configFilePath);
    }
    if (texture != nullptr)
    {
        texture->release();
    }
}

// The frame's duration must be filled in before this call. Below version 0.3 the duration summed
// so far becomes the start index: from a total of 0, durations 10 and 5 give indices 0 and 10 and
// a total of 15. The caller keeps its own reference to the frame and still has to release it.
void DataReaderHelper::appendFrame(MovementBoneData* boneMovement, FrameData* frame,
                                   const LoadContext& context)
{
    boneMovement->addFrame(frame);
    if (context.dataVersion < 0.3f)
    {
        frame->frameIndex = engine::saturatingCast<int>(boneMovement->duration);
        boneMovement->duration += static_cast<float>(frame->duration);
    }
}

// Call it once, after the last frame: a second call on data older than 0.3 would append another
// closing frame. Version 0.1 gets both steps, 0.5 only the unwrapping, and 1.0 neither.
void DataReaderHelper::finishBoneMovement(MovementBoneData* boneMovement, const LoadContext& context)
{
    if (context.dataVersion < 1.0f)
    {
        unwrapRotations(boneMovement);
    }
    if (context.dataVersion < 0.3f)
    {
        addClosingFrame(boneMovement);
    }
}

void DataReaderHelper::loadSpriteSheet(const std::string& entry, const LoadContext& context)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (manager == nullptr || !manager->isAutoLoadingSpriteFrames())
    {
        return;
    }
    // The entry comes from inside the file, so it is checked as written, before the base path is
    // put in front of it.
    if (!engine::FileUtils::isSafeRelativeName(entry))
    {
        engine::log("DataReaderHelper: sprite sheet '%s' named by '%s' leaves the resource folders; refused",
                    entry.c_str(), context.configFilePath.c_str());
        return;
    }
    const size_t dot = entry.find_last_of('.');
    // The text from the last dot on is cut, and both sheet names share the stem: "hero0.png" in
    // "armature/" gives "armature/hero0.plist" and "armature/hero0.png".
    const std::string stem = context.baseFilePath + (dot == std::string::npos ? entry : entry.substr(0, dot));
    manager->addSpriteFrames(stem + ".plist", stem + ".png", context.configFilePath);
}

DisplayData* DataReaderHelper::newDisplay(int displayType)
{
    // A type below the kinds is no kind at all: the display shows nothing, as one past them does.
    if (displayType < 0)
    {
        displayType = CS_DISPLAY_NONE;
    }
    DisplayData* display = nullptr;
    switch (displayType)
    {
    case CS_DISPLAY_ARMATURE:
        display = newRecord<ArmatureDisplayData>();
        break;
    case CS_DISPLAY_PARTICLE:
        display = newRecord<ParticleDisplayData>();
        break;
    default:
        display = newRecord<SpriteDisplayData>();
        break;
    }
    if (display != nullptr)
    {
        display->displayType = displayType;
    }
    return display;
}

std::string DataReaderHelper::particlePath(const std::string& name, const LoadContext& context)
{
    if (!engine::FileUtils::isSafeRelativeName(name))
    {
        engine::log("DataReaderHelper: particle file '%s' named by '%s' leaves the resource folders; refused",
                    name.c_str(), context.configFilePath.c_str());
        return std::string();
    }
    // Names are relative to the armature file's folder: "fire.plist" named by "armature/hero.json"
    // gives "armature/fire.plist". Whether that file exists is not checked here.
    return context.baseFilePath + name;
}

} // namespace studio
