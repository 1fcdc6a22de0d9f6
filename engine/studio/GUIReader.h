#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/math/Geometry.h"
#include "engine/studio/RapidJson.h"

#include <map>
#include <string>

namespace engine
{
namespace ui
{
class Widget;
}
} // namespace engine

namespace studio
{

// Entry point for the second editor's widget layouts: reads a JSON or compact layout file, picks the reader
// generation from its "version", and returns the root widget (autoreleased), or null when the file is
// missing, corrupt or yields no root. Main thread only; one load at a time.
class GUIReader : public engine::Ref
{
public:
    using CustomCallback = void (engine::Ref::*)(const std::string& className, engine::ui::Widget* widget,
                                                 const rapidjson::Value& customProperties);

    static GUIReader* getInstance();

    const std::string& getLayoutDirectory() const { return _layoutDirectory; }
    // "a.b.c.d" as a*1000 + b*100 + c*10 + d; texts shorter than 7 characters give 0.
    static int parseVersionNumber(const char* text);
    void rememberDesignSize(const char* fileName, const engine::Size& size);
    const engine::ValueMap& getDesignSizes() const { return _designSizes; }

    engine::ui::Widget* loadJsonLayout(const char* fileName);
    engine::ui::Widget* loadCompactLayout(const char* fileName);

    // Custom-property handlers for widget classes without a reader of their own.
    void registerCustomProperties(const std::string& className, engine::Ref* target, CustomCallback callback);
    void applyCustomProperties(const std::string& className, engine::ui::Widget* widget,
                               const rapidjson::Value& customProperties);

private:
    GUIReader();
    void setLayoutDirectory(const char* fileName);

    std::string _layoutDirectory;
    engine::ValueMap _designSizes;
    std::map<std::string, CustomCallback> _customCallbacks;
    std::map<std::string, engine::Ref*> _customTargets;
};

} // namespace studio
