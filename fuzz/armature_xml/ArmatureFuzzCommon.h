/*
 * Checks what a reader has left in the shared ArmatureDataManager, so the caller must decode its
 * document first and pass the same config path it decoded under. Armatures, animations and
 * textures are gone through in turn, and a broken rule traps, which ends the run at that input.
 * Unloading comes last, so that one input's data does not carry over into the next.
 */
#pragma once

// Shared by the armature readers' fuzz targets: whatever a document decodes to is walked the way the
// runtime walks it (every frame, every display, every contour), then unloaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/DataReaderHelper.h"

namespace armaturefuzz
{

inline void checkAndUnload(const std::string& configFile)
{
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    for (const auto& entry : manager->getArmatureDatas())
    {
        for (const auto& bone : entry.second->bones)
        {
            for (studio::DisplayData* display : bone.second->displays)
            {
                // The null test comes first because the others read through the pointer. A name
                // may hold up to 1 << 24 = 16,777,216 bytes.
                if (display == nullptr || display->displayType < 0 ||
                    display->displayName.size() > (1u << 24))
                {
                    __builtin_trap();
                }
            }
        }
    }
    for (const auto& entry : manager->getAnimationDatas())
    {
        for (const auto& name : entry.second->movementNames)
        {
            // The name list and the lookup must agree: a listed name without a movement traps.
            studio::MovementData* movement = entry.second->getMovement(name);
            if (movement == nullptr)
            {
                __builtin_trap();
            }
            for (const auto& boneMovement : movement->boneMovements)
            {
                for (studio::FrameData* frame : boneMovement.second->frames)
                {
                    // Easing parameters are exactly as many as counted.
                    if ((frame->easingParamCount > 0) != (frame->easingParams != nullptr))
                    {
                        // A count of 2 without an array traps, and so does a count of 0 with one.
                        __builtin_trap();
                    }
                    studio::FrameData copy;
                    copy.copy(frame);
                    if (copy.easingParamCount != frame->easingParamCount)
                    {
                        __builtin_trap();
                    }
                }
            }
        }
    }
    for (const auto& entry : manager->getTextureDatas())
    {
        for (studio::ContourData* contour : entry.second->contours)
        {
            for (const auto& vertex : contour->vertices)
            {
                (void)vertex;
            }
        }
    }
    manager->unloadConfigFile(configFile);
    // No main loop runs here to drain the pool, so it is cleared by hand.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace armaturefuzz
