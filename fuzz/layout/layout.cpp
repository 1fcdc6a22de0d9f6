// Compiled layout documents as the layout reader reads them: the whole-document check, then the node tree
// with every loader of the engine, timelines and their auto-play.
#include "engine/actions/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Data.h"
#include "engine/director/Director.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/NodeLoaderLibrary.h"
#include "engine/scene/Node.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// fontconfig keeps a few bytes of its configuration once per process when the first label loads a font.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::AutoreleasePool pool("fuzz layout");
    auto bytes = std::make_shared<engine::Data>();
    bytes->copy(data, static_cast<ptrdiff_t>(size));

    auto* reader = new layoutreader::LBReader(layoutreader::NodeLoaderLibrary::getInstance());
    engine::Node* root = reader->readNodeGraphFromData(bytes, nullptr, engine::Size(640, 960));
    reader->release();
    if (root != nullptr)
    {
        // A few frames of the timelines, then everything goes with the pool.
        root->onEnter();
        for (int i = 0; i < 4; ++i)
        {
            engine::Director::getInstance()->getActionManager()->update(0.25f);
        }
        root->onExit();
        root->cleanup();
    }
    return 0;
}
