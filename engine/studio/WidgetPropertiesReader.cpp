/*
 * Builds widget trees from layout documents, stored either as JSON or in the compact form. A
 * layout walk registers sprite sheets, notes the design size, builds the tree recursively, sizes
 * the root and finally hands the finished root to the action manager. Widgets and the readers that
 * set their properties are both created by name through the object factory, with old class names
 * translated first. `_depth` is shared by the recursive calls to limit nesting, and a widget that
 * can't be built comes back as null, which attachChild ignores, so its siblings are still read.
 */
#include "engine/studio/WidgetPropertiesReader.h"

#include "engine/core/Log.h"
#include "engine/core/ObjectFactory.h"
#include "engine/core/Utils.h"
#include "engine/director/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/WidgetReader.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/TextField.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace studio
{

using engine::Size;
using engine::Vec2;
using engine::ui::Widget;

namespace
{

// Keeps a widget nesting count for the walk under way.
struct DepthGuard
{
    // The count goes up on entry and down in the destructor, so early returns in the recursive
    // readers restore it too. With a limit of 128, level 128 is built and level 129 is refused.
    explicit DepthGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DepthGuard() { --_depth; }
    bool tooDeep() const { return _depth > WidgetPropertiesReader::kMaxWidgetDepth; }
    int& _depth;
};

} // namespace

// Translates class names from older layouts to the names the factory is asked for. Names outside
// the table pass through unchanged, so current names work as they are.
std::string WidgetPropertiesReader::currentClassName(const std::string& name)
{
    static const std::pair<const char*, const char*> kRenames[] = {
        {"Panel", "Layout"}, {"TextArea", "Text"},        {"TextButton", "Button"},
        {"Label", "Text"},   {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
    };
    for (const auto& [from, to] : kRenames)
    {
        if (name == from)
        {
            return to;
        }
    }
    return name;
}

Widget* WidgetPropertiesReader::makeWidget(const std::string& className)
{
    // The cast gives null both when the factory returns nothing and when the object it returns is
    // not a widget, so callers have a single failure to test.
    return dynamic_cast<Widget*>(
        engine::ObjectFactory::getInstance()->createObject(currentClassName(className)));
}

std::string WidgetPropertiesReader::readerNameForClass(const std::string& className)
{
    // Translating first lets old and new names share a reader: both "LabelAtlas" and "TextAtlas"
    // give "TextAtlasReader".
    return currentClassName(className) + "Reader";
}

WidgetReaderProtocol* WidgetPropertiesReader::makeReader(const std::string& readerName)
{
    return dynamic_cast<WidgetReaderProtocol*>(
        engine::ObjectFactory::getInstance()->createObject(readerName));
}

// Picks a reader from the widget's real type, for classes whose own name leads to no reader. The
// first matching cast wins, so a base class has to be tested after the classes derived from it, or
// it would claim their widgets. A non-null widget that matches no test gets the general
// "WidgetReader".
std::string WidgetPropertiesReader::readerNameForWidget(Widget* widget)
{
    using namespace engine::ui;
    if (!widget)
        return {};
    if (dynamic_cast<Button*>(widget))
        return "ButtonReader";
    if (dynamic_cast<CheckBox*>(widget))
        return "CheckBoxReader";
    if (dynamic_cast<ImageView*>(widget))
        return "ImageViewReader";
    if (dynamic_cast<TextAtlas*>(widget))
        return "TextAtlasReader";
    if (dynamic_cast<TextBMFont*>(widget))
        return "TextBMFontReader";
    if (dynamic_cast<Text*>(widget))
        return "TextReader";
    if (dynamic_cast<LoadingBar*>(widget))
        return "LoadingBarReader";
    if (dynamic_cast<Slider*>(widget))
        return "SliderReader";
    if (dynamic_cast<TextField*>(widget))
        return "TextFieldReader";
    if (dynamic_cast<ListView*>(widget))
        return "ListViewReader";
    if (dynamic_cast<PageView*>(widget))
        return "PageViewReader";
    if (dynamic_cast<ScrollView*>(widget))
        return "ScrollViewReader";
    if (dynamic_cast<Layout*>(widget))
        return "LayoutReader";
    return "WidgetReader";
}

void WidgetPropertiesReader::applyJsonAnchorPoint(Widget* widget, const rapidjson::Value& options)
{
    const JsonAccessor& json = *JsonAccessor::getInstance();
    const bool hasX = json.hasMember(options, "anchorPointX");
    const bool hasY = json.hasMember(options, "anchorPointY");
    // With neither key present the setter isn't called at all, so the widget keeps the anchor it
    // was created with.
    if (!widget || (!hasX && !hasY))
    {
        return;
    }
    const Vec2 current = widget->getAnchorPoint();
    // A missing coordinate keeps its present value: a widget at (0.5, 0.5) whose options hold just
    // anchorPointX = 0 ends at (0, 0.5).
    widget->setAnchorPoint(Vec2(hasX ? json.readFloat(options, "anchorPointX", current.x) : current.x,
                                hasY ? json.readFloat(options, "anchorPointY", current.y) : current.y));
}

void WidgetPropertiesReader::finishRoot(Widget* root, const char* fileName, float designWidth,
                                        float designHeight)
{
    // The compact walk calls this even when its tree gave no widget.
    if (!root)
    {
        return;
    }
    // Both sides must be zero. A root of width 0 and height 40 counts as sized and is left alone.
    if (std::fabs(root->getContentSize().width) <= FLT_EPSILON &&
        std::fabs(root->getContentSize().height) <= FLT_EPSILON)
    {
        // Only a panel takes the design size; other roots keep theirs.
        if (auto* layout = dynamic_cast<engine::ui::Layout*>(root))
        {
            layout->setContentSize(Size(designWidth, designHeight));
        }
    }
    (void)fileName;
}

namespace
{

void rememberDesign(const char* fileName, float width, float height)
{
    // One missing side discards both: a design of 480 x 0 is recorded as the window size, not as
    // 480 wide.
    const Size size =
        (width <= 0 || height <= 0) ? engine::Director::getInstance()->getWinSize() : Size(width, height);
    GUIReader::getInstance()->rememberDesignSize(fileName, size);
}

} // namespace

// Runs in a fixed order whatever the order of keys in the document. Sprite sheets come before the
// tree, so their frames are in the cache by the time the widget readers run.
Widget* WidgetPropertiesReader::readJsonLayout(const rapidjson::Value& document, const char* directory,
                                               const char* fileName)
{
    const JsonAccessor& json = *JsonAccessor::getInstance();
    _directory = directory ? directory : "";
    const int textures = json.readArraySize(document, "textures", 0);
    for (int i = 0; i < textures; ++i)
    {
        const char* sheet = json.readStringAt(document, "textures", i, nullptr);
        // Names that are missing or that isSafeRelativePath rejects are skipped without failing
        // the layout, since the name is appended to the directory as it stands.
        if (sheet && WidgetReader::isSafeRelativePath(sheet))
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_directory + sheet);
        }
    }
    const float designWidth = json.readFloat(document, "designWidth", 0);
    const float designHeight = json.readFloat(document, "designHeight", 0);
    rememberDesign(fileName, designWidth, designHeight);
    const rapidjson::Value& tree = json.member(document, "widgetTree");
    Widget* root = tree.IsObject() ? readJsonWidget(tree) : nullptr;
    if (!root)
    {
        engine::log("GUIReader: %s has no widget tree", fileName ? fileName : "");
        return nullptr;
    }
    finishRoot(root, fileName, designWidth, designHeight);
    // Actions come last because they are loaded against the finished widget tree.
    if (auto* actions = ActionManagerEx::getInstance())
    {
        actions->loadJsonActions(fileName, json.member(document, "animation"), root);
    }
    return root;
}

// The order of the tests matters, because a parent may match more than one of these types and the
// first match decides how the child is added.
void WidgetPropertiesReader0300::attachChild(Widget* parent, Widget* child)
{
    // A null child is one that the recursive read could not build; dropping it here keeps the rest
    // of the tree.
    if (!parent || !child)
    {
        return;
    }
    if (auto* pages = dynamic_cast<engine::ui::PageView*>(parent))
    {
        // Only panels can be pages; anything else is added as a plain child.
        if (auto* page = dynamic_cast<engine::ui::Layout*>(child))
            pages->addPage(page);
        else
            parent->addChild(child);
        return;
    }
    if (auto* list = dynamic_cast<engine::ui::ListView*>(parent))
    {
        list->pushBackCustomItem(child);
        return;
    }
    // Children of a layout keep their stored position, unlike those of the plain widgets handled
    // below.
    if (dynamic_cast<engine::ui::Layout*>(parent))
    {
        parent->addChild(child);
        return;
    }
    if (child->getPositionType() == Widget::PositionType::PERCENT)
    {
        // Percent positions get the same shift in relative units: (0.1, 0) under an anchor of
        // (0.5, 0.5) becomes (0.6, 0.5).
        child->setPositionPercent(child->getPositionPercent() + parent->getAnchorPoint());
    }
    const Size size = parent->getContentSize();
    const Vec2 anchor = parent->getAnchorPoint();
    // Stored positions are measured from the parent's anchor point and are moved here to its
    // corner origin. In a 200 x 100 parent anchored at (0.5, 0.5), a child at (10, -20) goes to
    // (110, 30).
    child->setPosition(child->getPosition() + Vec2(size.width * anchor.x, size.height * anchor.y));
    parent->addChild(child);
}

// Applies the options before reading the children, because attachChild uses the parent's size and
// anchor. A child comes back with its own subtree complete before it is attached.
Widget* WidgetPropertiesReader0300::readJsonWidget(const rapidjson::Value& widgetObject)
{
    DepthGuard depth(_depth);
    if (depth.tooDeep())
    {
        return nullptr;
    }
    const JsonAccessor& json = *JsonAccessor::getInstance();
    const char* className = json.readString(widgetObject, "classname", nullptr);
    if (!className)
    {
        return nullptr;
    }
    const rapidjson::Value& options = json.member(widgetObject, "options");
    Widget* widget = makeWidget(className);
    if (!widget)
    {
        return nullptr;
    }
    // The reader named after the class is preferred. If the factory has none, the reader for the
    // widget's actual type sets the general properties and the custom ones are passed on
    // separately. If neither exists, the widget keeps its defaults.
    if (WidgetReaderProtocol* reader = makeReader(readerNameForClass(className)))
    {
        reader->applyJsonProperties(widget, options);
    }
    else if (WidgetReaderProtocol* fallback = makeReader(readerNameForWidget(widget)))
    {
        fallback->applyJsonProperties(widget, options);
        const char* custom = json.readString(options, "customProperty", nullptr);
        rapidjson::Document properties;
        // Custom properties are a JSON document stored inside a string, so they need a parse of
        // their own; text that fails to parse is ignored and the widget is kept.
        if (custom && JsonAccessor::parse(properties, custom, std::strlen(custom)))
        {
            // Passes the class name as written in the file, not the translated one.
            GUIReader::getInstance()->applyCustomProperties(className, widget, properties);
        }
    }
    const int count = json.readArraySize(widgetObject, "children", 0);
    for (int i = 0; i < count; ++i)
    {
        attachChild(widget, readJsonWidget(json.arrayElement(widgetObject, "children", i)));
    }
    return widget;
}

// Handles the top-level keys in the order they are stored, so the sheets and design sizes take
// effect for the tree when they come before "widgetTree".
Widget* WidgetPropertiesReader0300::readCompactLayout(const CompactJsonLoader* loader,
                                                      const CompactJsonNode* root, const char* fileName)
{
    if (!loader || !root || root->childCount() == 0)
    {
        return nullptr;
    }
    // This form gets no directory argument, so it takes the one the GUI reader currently holds.
    _directory = GUIReader::getInstance()->getLayoutDirectory();
    float designWidth = 0, designHeight = 0;
    Widget* widget = nullptr;
    const int count = root->childCount();
    for (int i = 0; i < count; ++i)
    {
        const CompactJsonNode* child = root->child(loader, i);
        const char* key = child->keyText(loader);
        if (!std::strcmp(key, "textures"))
        {
            for (int t = 0; t < child->childCount(); ++t)
            {
                const char* sheet = child->child(loader, t)->valueText(loader);
                if (sheet[0] && WidgetReader::isSafeRelativePath(sheet))
                {
                    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
                }
            }
        }
        else if (!std::strcmp(key, "designWidth"))
        {
            // Values are read as text in this form and have to be converted to numbers.
            designWidth = float(engine::utils::atof(child->valueText(loader)));
        }
        else if (!std::strcmp(key, "designHeight"))
        {
            designHeight = float(engine::utils::atof(child->valueText(loader)));
        }
        else if (!std::strcmp(key, "widgetTree"))
        {
            rememberDesign(fileName, designWidth, designHeight);
            // A tree of another type leaves `widget` null, and the layout is then reported as
            // failed after the loop.
            if (child->valueType(loader) == kCompactObject)
            {
                widget = readCompactWidget(loader, child);
            }
            finishRoot(widget, fileName, designWidth, designHeight);
        }
    }
    if (!widget)
    {
        return nullptr;
    }
    // Looked up after the loop, so the animation may be stored before or after the tree and still
    // finds a finished widget.
    const CompactJsonNode* animation = root->findChild(loader, "animation");
    if (animation)
    {
        if (auto* actions = ActionManagerEx::getInstance())
        {
            actions->loadCompactActions(fileName, widget, loader, animation);
        }
    }
    return widget;
}

// Compact counterpart of readJsonWidget, with the same order: create, apply options, then attach
// children.
Widget* WidgetPropertiesReader0300::readCompactWidget(const CompactJsonLoader* loader,
                                                      const CompactJsonNode* node)
{
    DepthGuard depth(_depth);
    if (depth.tooDeep() || !node)
    {
        return nullptr;
    }
    const CompactJsonNode* classNode = node->findChild(loader, "classname");
    // A missing class name and an empty one both end up as an empty string and are refused
    // together.
    const std::string className = classNode ? classNode->valueText(loader) : "";
    if (className.empty())
    {
        return nullptr;
    }
    Widget* widget = makeWidget(className);
    if (!widget)
    {
        return nullptr;
    }
    const CompactJsonNode* options = node->findChild(loader, "options");
    if (WidgetReaderProtocol* reader = makeReader(readerNameForClass(className)))
    {
        // findChild gives null for an absent key, so a widget without options skips its reader and
        // keeps its defaults.
        if (options)
        {
            reader->applyBinaryProperties(widget, loader, options);
        }
    }
    else if (WidgetReaderProtocol* fallback = makeReader(readerNameForWidget(widget)))
    {
        if (options)
        {
            fallback->applyBinaryProperties(widget, loader, options);
            const CompactJsonNode* customNode = options->findChild(loader, "customProperty");
            const char* custom = customNode ? customNode->valueText(loader) : nullptr;
            rapidjson::Document properties;
            if (custom && JsonAccessor::parse(properties, custom, std::strlen(custom)))
            {
                GUIReader::getInstance()->applyCustomProperties(className, widget, properties);
            }
        }
    }
    const CompactJsonNode* children = node->findChild(loader, "children");
    if (children && children->valueType(loader) == kCompactArray)
    {
        for (int i = 0; i < children->childCount(); ++i)
        {
            const CompactJsonNode* child = children->child(loader, i);
            // Array entries that are not objects are skipped, and the remaining children keep
            // their order.
            if (child->valueType(loader) == kCompactObject)
            {
                attachChild(widget, readCompactWidget(loader, child));
            }
        }
    }
    return widget;
}

} // namespace studio
