#pragma once

#include "engine/core/Ref.h"
#include "engine/studio/RapidJson.h"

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

class CompactJsonLoader;
struct CompactJsonNode;
class WidgetReaderProtocol;

// Builds a widget tree from a layout document. Two generations: 0250 (fixed class table, JSON only) and
// 0300 (classes and readers by name, JSON and compact). One reader object per file.
class WidgetPropertiesReader : public engine::Ref
{
public:
    // Widget nesting deeper than this is not built (a hostile file could nest without end).
    static constexpr int kMaxWidgetDepth = 128;

    virtual engine::ui::Widget* readJsonLayout(const rapidjson::Value& document, const char* directory,
                                               const char* fileName);
    virtual engine::ui::Widget* readJsonWidget(const rapidjson::Value& widgetObject) = 0;
    virtual engine::ui::Widget* readCompactLayout(const CompactJsonLoader* loader,
                                                  const CompactJsonNode* root, const char* fileName) = 0;

    static std::string currentClassName(const std::string& name);
    static engine::ui::Widget* makeWidget(const std::string& className);
    static std::string readerNameForClass(const std::string& className);
    static WidgetReaderProtocol* makeReader(const std::string& readerName);
    static std::string readerNameForWidget(engine::ui::Widget* widget);
    static void applyJsonAnchorPoint(engine::ui::Widget* widget, const rapidjson::Value& options);

    const std::string& getDirectory() const { return _directory; }

protected:
    // Records the design size and sizes a zero-sized root; shared by both document walks.
    void finishRoot(engine::ui::Widget* root, const char* fileName, float designWidth, float designHeight);

    std::string _directory;
    int _depth = 0;
};

class WidgetPropertiesReader0250 : public WidgetPropertiesReader
{
public:
    engine::ui::Widget* readJsonWidget(const rapidjson::Value& widgetObject) override;
    engine::ui::Widget* readCompactLayout(const CompactJsonLoader*, const CompactJsonNode*,
                                          const char*) override
    {
        return nullptr;
    }

    void applyCommonJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyColorJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& options);

private:
    std::string texturePath(const rapidjson::Value& options, const char* key, bool merged) const;
    void applyButton(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyCheckBox(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyImageView(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyLabel(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyLabelAtlas(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyLabelBMFont(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyLoadingBar(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applySlider(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyTextField(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyPanel(engine::ui::Widget* widget, const rapidjson::Value& options);
    void applyScrollView(engine::ui::Widget* widget, const rapidjson::Value& options);
};

class WidgetPropertiesReader0300 : public WidgetPropertiesReader
{
public:
    engine::ui::Widget* readJsonWidget(const rapidjson::Value& widgetObject) override;
    engine::ui::Widget* readCompactLayout(const CompactJsonLoader* loader, const CompactJsonNode* root,
                                          const char* fileName) override;
    virtual engine::ui::Widget* readCompactWidget(const CompactJsonLoader* loader,
                                                  const CompactJsonNode* node);

    // Attaches a child by the parent's kind: pages, list items, layout children, or shifted by the anchor.
    static void attachChild(engine::ui::Widget* parent, engine::ui::Widget* child);
};

} // namespace studio
