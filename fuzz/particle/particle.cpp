// Particle descriptions: a property list read into a dictionary, then the emitter built from it (capacity,
// modes, colours, texture names and embedded Base64 + gzip images) and run for a few frames.
#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/math/Mat4.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleSystemQuad.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Textures and the quad buffers need a GL context.
    static engine::PlatformHost* host = engine::PlatformHost::sharedHeadless(64, 64);
    if (host == nullptr || size > (1u << 20))
    {
        return 0;
    }
    engine::ValueMap map =
        engine::FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), int(size));

    std::srand(1);
    engine::ParticleSystemQuad* system = engine::ParticleSystemQuad::create();
    if (system != nullptr && system->initWithDictionary(map, ""))
    {
        if (system->getTotalParticles() < 0 ||
            system->getTotalParticles() > engine::ParticleSystem::MAX_PARTICLES ||
            system->getParticleCount() > system->getTotalParticles())
        {
            __builtin_trap();
        }
        engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
        for (int frame = 0; frame < 4; ++frame)
        {
            system->update(0.25f);
            if (system->getParticleIndex() > system->getAllocatedParticles())
            {
                __builtin_trap();
            }
            if (renderer != nullptr)
            {
                system->visit(renderer, engine::Mat4::IDENTITY, 0);
                renderer->render();
            }
        }
        // The driver frees what a frame used once the frame is done: finished here, within the input, or
        // the fuzzer sees more allocations than frees and runs its leak check after every drawing input.
        glFinish();
        const bool hadTexture = system->getTexture() != nullptr;
        // Let the system go before the textures it holds.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        if (hadTexture)
        {
            engine::Director::getInstance()->getTextureCache()->removeAllTextures();
        }
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
