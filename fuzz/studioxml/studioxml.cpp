// The editor's XML project elements through every studio reader: each element becomes an option table,
// which creates and configures its node at once.
#include "engine/core/AutoreleasePool.h"
#include "engine/core/ObjectFactory.h"
#include "engine/scene/Node.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/ReaderProtocols.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

// Parses the input as XML and hands the children of the root, not the root itself, to each named
// reader in turn. A reader is looked up by name in the object factory and passed with the element
// to the node builder. Input that fails to parse or has no root ends the run early.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::AutoreleasePool pool("fuzz studio xml");
    studio::GUIReader::getInstance();
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS ||
        !document.RootElement())
    {
        return 0;
    }
    static const char* const kReaders[] = {
        "WidgetReader",     "ButtonReader",     "ImageViewReader", "LoadingBarReader", "CheckBoxReader",
        "SliderReader",     "TextReader",       "TextAtlasReader", "TextBMFontReader", "TextFieldReader",
        "LayoutReader",     "ScrollViewReader", "ListViewReader",  "PageViewReader",   "NodeReader",
        "SingleNodeReader", "SpriteReader",     "ParticleReader",  "GameMapReader",
    };
    int count = 0;
    // Caps the work per input: 64 elements times 19 readers is at most 1216 builds.
    for (const tinyxml2::XMLElement* e = document.RootElement()->FirstChildElement(); e && count < 64;
         e = e->NextSiblingElement(), ++count)
    {
        for (const char* name : kReaders)
        {
            // The cast gives null when the factory's object is not a node reader.
            auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(
                engine::ObjectFactory::getInstance()->createObject(name));
            studio::createNodeFromXml(reader, e);
        }
    }
    return 0;
}
