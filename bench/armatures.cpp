// Skeletal armatures playing: 50 armatures of 20 bones, each bone turning through three key frames of a
// looping movement. Reports the per-frame cost of the update (animation, tweens, bone matrices, skins) and of
// a whole frame with drawing, and the allocations per frame once steady (expected: 0).
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"

#include <string>
#include <vector>

namespace
{

// Each iteration therefore updates 50 x 20 = 1,000 bones.
constexpr int kArmatures = 50;
constexpr int kBones = 20;
constexpr const char* kName = "bench_figure";

// A white 8 x 8 frame for every bone's skin.
void addBoneFrame()
{
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count, so set-up repeats. The cached frame is then reused instead of being built
    // again.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("bench-bone.png") != nullptr)
    {
        return;
    }
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    auto* texture = new engine::Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                          engine::Texture2D::PixelFormat::RGBA8888, 8, 8, engine::Size(8, 8));
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, 8, 8)), "bench-bone.png");
    texture->release();
}

// Bones in a tree (each under bone i / 2), one looping movement of 30 frames.
void registerFigure()
{
    // Builds the skeleton and its movement by hand instead of loading them from a file. Each
    // object made with new is released as soon as its container has it, leaving the container as
    // the owner.
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    if (manager->getArmatureData(kName) != nullptr)
    {
        return;
    }
    auto* armature = new studio::ArmatureData();
    armature->name = kName;
    auto* movement = new studio::MovementData();
    movement->name = "run";
    movement->duration = 30;
    movement->durationTween = 30;
    movement->loop = true;
    for (int i = 0; i < kBones; ++i)
    {
        auto* bone = new studio::BoneData();
        bone->name = "bone" + std::to_string(i);
        // For i of 1 or more, i / 2 is less than i, so a parent is added before its children:
        // bones 2 and 3 hang from bone1, and bone 19 from bone9.
        bone->parentName = i == 0 ? "" : "bone" + std::to_string(i / 2);
        bone->zOrder = i;
        auto* display = new studio::SpriteDisplayData();
        display->displayName = "bench-bone.png";
        bone->appendDisplay(display);
        display->release();
        armature->addBone(bone);

        auto* boneMovement = new studio::MovementBoneData();
        // The track carries the same name as its bone, which is what links the two.
        boneMovement->name = bone->name;
        for (int k = 0; k < 3; ++k)
        {
            auto* frame = new studio::FrameData();
            // Keys fall at 0, 15 and 30, so the last one lands on the movement's duration.
            frame->frameIndex = k * 15;
            frame->x = i == 0 ? 0.0f : 12.0f;
            // k % 2 gives skews of 0, 0.3 and 0: the pose ends as it began and the loop has no
            // jump. The opposite skewY makes this a turn instead of a shear.
            frame->skewX = 0.3f * static_cast<float>(k % 2);
            frame->skewY = -frame->skewX;
            frame->tweenEasing = k == 1 ? 3 : 0;
            boneMovement->addFrame(frame);
            frame->release();
        }
        movement->addBoneMovement(boneMovement);
        boneMovement->release();
        bone->release();
    }
    auto* animation = new studio::AnimationData();
    animation->name = kName;
    animation->addMovement(movement);
    movement->release();
    // Both records go in under one name, the one makeArmatures passes to Armature::create.
    manager->addArmatureData(kName, armature, "bench");
    manager->addAnimationData(kName, animation, "bench");
    armature->release();
    animation->release();
}

// Needs a graphics surface already in place, because the skin texture is uploaded here. The frame
// and the figure must be registered before the first armature is created from them. The caller
// owns one reference to each armature and gives it back through releaseAll.
std::vector<studio::Armature*> makeArmatures()
{
    addBoneFrame();
    registerFigure();
    std::vector<studio::Armature*> armatures;
    for (int i = 0; i < kArmatures; ++i)
    {
        studio::Armature* armature = studio::Armature::create(kName);
        armature->retain();
        // Lays the armatures out ten to a row: i = 23 stands at x = 40 + 3 * 60 = 220, y = 100 + 2
        // * 150 = 400.
        armature->setPosition(static_cast<float>(40 + (i % 10) * 60),
                              static_cast<float>(100 + (i / 10) * 150));
        armature->getAnimation()->play("run");
        armatures.push_back(armature);
    }
    // Drops the pool's references from create; the retain above keeps the armatures alive.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    // Past the first loop, so that every queue and list has its steady size.
    for (int frame = 0; frame < 40; ++frame)
    {
        for (studio::Armature* armature : armatures)
        {
            armature->update(1.0f / 60.0f);
        }
    }
    return armatures;
}

void releaseAll(std::vector<studio::Armature*>& armatures)
{
    for (studio::Armature* armature : armatures)
    {
        armature->release();
    }
    // Frees whatever was autoreleased during the run, so nothing carries over into the next
    // benchmark.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_ArmatureUpdate(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
    {
        return;
    }
    std::vector<studio::Armature*> armatures = makeArmatures();
    std::atomic<long> allocations{0};
    for (auto _ : state)
    {
        // Lives for one iteration, so only the updates are counted and not the set-up or the
        // release.
        qxbench::CountAllocationsInto counting(allocations);
        for (studio::Armature* armature : armatures)
        {
            armature->update(1.0f / 60.0f);
        }
    }
    // kAvgIterations divides the total by the iteration count: 500 allocations over 100 iterations
    // would show as 5.
    state.counters["allocs_update"] =
        benchmark::Counter(static_cast<double>(allocations.load()), benchmark::Counter::kAvgIterations);
    releaseAll(armatures);
}
BENCHMARK(BM_ArmatureUpdate);

void BM_ArmatureFrame(benchmark::State& state)
{
    engine::Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    std::vector<studio::Armature*> armatures = makeArmatures();
    qxbench::measureFrames(state, renderer, "allocs_update_visit",
                           [&]
                           {
                               for (studio::Armature* armature : armatures)
                               {
                                   // Updating before the visit makes each drawn frame show the
                                   // pose just computed.
                                   armature->update(1.0f / 60.0f);
                                   armature->visit(renderer, engine::Mat4::IDENTITY, 0);
                               }
                           });
    releaseAll(armatures);
}
BENCHMARK(BM_ArmatureFrame);

} // namespace
