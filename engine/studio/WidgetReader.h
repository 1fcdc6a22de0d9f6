#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/ReaderProtocols.h"

#include <functional>
#include <string>

namespace studio
{

namespace flat
{
struct WidgetFlatOptions;
struct FlatResourceData;
} // namespace flat

// Reads the properties every widget shares, from each of the editor's forms, and is the base of every
// concrete widget reader. One shared instance per reader kind.
class WidgetReader : public engine::Ref, public WidgetReaderProtocol, public NodeReaderProtocol
{
public:
    static WidgetReader* getInstance();

    void applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void applyJsonColorProperties(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                               const CompactJsonNode* options) override;
    FlatTableOffset buildFlatOptions(const tinyxml2::XMLElement* element,
                                     flatbuffers::FlatBufferBuilder* builder) override;
    void applyFlatOptions(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) override;

    // A texture reference: type 0 is a file under the layout's folder, type 1 a sprite-frame name, any other
    // type nothing. A file path that is absolute or climbs out with ".." is refused (logged, empty).
    std::string getJsonResourcePath(const rapidjson::Value& resource, const char* key, int type) const;
    std::string getBinaryResourcePath(const CompactJsonLoader* loader, const CompactJsonNode* resource,
                                      int type) const;
    static std::string resolveResourcePath(const std::string& path, int type);
    // False (with a log line) for an empty or absolute path or one with a ".." part.
    static bool isSafeRelativePath(const std::string& path);
    // The nine-slice cap insets under "capInsetsX", "capInsetsY", "capInsetsWidth" and "capInsetsHeight";
    // a missing width or height reads as defaultSize.
    static engine::Rect jsonCapInsets(const rapidjson::Value& options, float defaultSize);
    // The layout's folder followed by a font or file name when that file exists, else the name itself; an
    // unsafe name gives the empty text.
    static std::string fileInLayoutFolder(const std::string& name);

    // The WidgetFlatOptions of an element; plain nodes leave the callback fields out.
    static FlatTableOffset buildCommonOptions(const tinyxml2::XMLElement* element,
                                              flatbuffers::FlatBufferBuilder* builder, bool withCallbacks);

    // The XML resource-type word: "Normal" and "Default" are files, "MarkedSubImage" only while the
    // serializer's switch is on, anything else a sprite frame.
    static int resourceTypeFromName(const char* word);
    // A FlatResourceData from an XML element's "Path", "Type" and "Plist"; type 1 adds the plist to the
    // serializer's list of sprite sheets when `recordSheet` is set.
    static flatbuffers::Offset<flat::FlatResourceData> buildResource(const tinyxml2::XMLElement* element,
                                                                     flatbuffers::FlatBufferBuilder* builder,
                                                                     bool readType, bool recordSheet);

    std::function<int(const std::string&)> stringToInt;
    std::function<bool(const std::string&)> stringToBool;
    std::function<float(const std::string&)> stringToFloat;

protected:
    WidgetReader();

    void beginBinaryProperties(engine::ui::Widget* widget);
    void endBinaryProperties(engine::ui::Widget* widget);
    // A key of the base pass (and, for `ownPass`, also the colour, opacity, anchor and flip keys): applied
    // and true, or false for any other key.
    bool applyCommonBinaryKey(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                              const CompactJsonNode* child, const char* key, bool ownPass);
    // One walk over the options node: the own-pass common keys are applied here, every other key goes to
    // `own(key, child)`.
    template <typename Own>
    void walkOwnPass(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                     const CompactJsonNode* options, Own&& own)
    {
        const int count = options->childCount();
        for (int i = 0; i < count; ++i)
        {
            const CompactJsonNode* child = options->child(loader, i);
            const char* key = child->keyText(loader);
            if (!applyCommonBinaryKey(widget, loader, child, key, true))
            {
                own(key, child);
            }
        }
    }

    // The resource type of a compact resource node (its third child) and the path it resolves to.
    std::string binaryResource(const CompactJsonLoader* loader, const CompactJsonNode* resource,
                               int& type) const;
    // A JSON resource sub-object's type and resolved path.
    std::string jsonResource(const rapidjson::Value& options, const char* key, int& type) const;

    float _sizePercentX = 0.0f;
    float _sizePercentY = 0.0f;
    float _positionPercentX = 0.0f;
    float _positionPercentY = 0.0f;
    float _width = 0.0f;
    float _height = 0.0f;
    engine::Color3B _color;
    int _opacity = 255;
    engine::Vec2 _position;
    bool _adaptScreen = false;
    engine::Vec2 _anchorPoint;
};

// Reads an XML attribute as a leading decimal integer (0 without one), a float, or "True".
int xmlInt(const char* text);
float xmlFloat(const char* text);
bool xmlTrue(const char* text);

} // namespace studio
