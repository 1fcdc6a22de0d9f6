// Animation property lists, both versions, as the animation cache reads them.
#include "engine/actions/Animation.h"
#include "engine/actions/AnimationCache.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/platform/PropertyList.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool framesReady = false;
    if (!framesReady)
    {
        // Frames the seeds name, so the walk reaches the frame records.
        const char* names[] = {"walk_0.png", "walk_1.png", "walk_2.png", "walk_3.png", "a.png"};
        for (const char* name : names)
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFrame(
                engine::SpriteFrame::createWithTexture(nullptr, engine::Rect(0, 0, 8, 8)), name);
        }
        framesReady = true;
    }

    // Emptied after every input: otherwise the heap grows and the leak check spends the run scanning it.
    engine::AutoreleasePool pool("fuzz animation");
    engine::Value root;
    if (!engine::PropertyList::parse(reinterpret_cast<const char*>(data), size, root) ||
        root.getType() != engine::Value::Type::MAP)
    {
        return 0;
    }
    engine::AnimationCache* cache = engine::AnimationCache::getInstance();
    cache->addAnimationsWithDictionary(root.asValueMap(), "fuzz/animations.plist");
    engine::AnimationCache::destroyInstance();
    return 0;
}
