/*
 * Ties the type names of the studio readers to functions that return the reader objects, and
 * enters those pairs in the object factory. registerStudioReaders walks the table and can run more
 * than once: the static object here calls it at program load, and so does the load-time symbol the
 * engine's programs ask for.
 */
#include "engine/core/ObjectFactory.h"
#include "engine/studio/FlatLayoutSerializer.h"
#include "engine/studio/NodeReaders.h"
#include "engine/studio/WidgetReaders.h"

namespace studio
{

namespace
{

// Gives each reader class a function of the single shape that Creator accepts. It returns the
// class's shared instance, not a new object, so a caller must not treat the result as its own
// copy.
template <typename Reader> engine::Ref* readerInstance()
{
    return Reader::getInstance();
}

struct Entry
{
    const char* name;
    engine::ObjectFactory::Creator creator;
};

const Entry kReaders[] = {
    {"WidgetReader", &readerInstance<WidgetReader>},
    {"ButtonReader", &readerInstance<ButtonReader>},
    {"ImageViewReader", &readerInstance<ImageViewReader>},
    {"LoadingBarReader", &readerInstance<LoadingBarReader>},
    {"CheckBoxReader", &readerInstance<CheckBoxReader>},
    {"SliderReader", &readerInstance<SliderReader>},
    {"TextReader", &readerInstance<TextReader>},
    {"TextAtlasReader", &readerInstance<TextAtlasReader>},
    {"TextBMFontReader", &readerInstance<TextBMFontReader>},
    {"TextFieldReader", &readerInstance<TextFieldReader>},
    {"LayoutReader", &readerInstance<LayoutReader>},
    {"ScrollViewReader", &readerInstance<ScrollViewReader>},
    {"ListViewReader", &readerInstance<ListViewReader>},
    {"PageViewReader", &readerInstance<PageViewReader>},
    {"NodeReader", &readerInstance<NodeReader>},
    {"SingleNodeReader", &readerInstance<SingleNodeReader>},
    {"SpriteReader", &readerInstance<SpriteReader>},
    {"ParticleReader", &readerInstance<ParticleReader>},
    {"GameMapReader", &readerInstance<GameMapReader>},
};

// Entered at program load, like every class made by name.
struct LoadTimeRegistrations
{
    // The table stands above this object in the same file, so it is initialised before the
    // constructor walks it.
    LoadTimeRegistrations() { registerStudioReaders(); }
} s_loadTimeRegistrations;

} // namespace

void registerStudioReaders()
{
    auto* factory = engine::ObjectFactory::getInstance();
    for (const Entry& entry : kReaders)
    {
        engine::ObjectFactory::Registration registration;
        registration.typeName = entry.name;
        registration.creator = entry.creator;
        factory->registerType(registration);
    }
}

} // namespace studio
