// Nine-slice frames: a window's worth visited and rendered per frame, still and while resizing every frame.
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/widgets/Scale9Sprite.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace engine;
using engine::ui::Scale9Sprite;

// The caller owns the one reference that comes from new and must release it.
Texture2D* frameTexture()
{
    std::vector<uint8_t> pixels(48 * 48 * 4, 200);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                          Texture2D::PixelFormat::RGBA8888, 48, 48, Size(48, 48));
    return texture;
}

// `count` framed panels of one texture under a plain node.
Node* panels(Texture2D* texture, int count)
{
    Node* root = Node::create();
    root->retain();
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 48, 48));
    for (int i = 0; i < count; ++i)
    {
        Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrame(frame);
        // On a 48-point frame these insets leave 12-point borders around a 24 x 24 centre. At 120
        // x 60 the corners keep their size and the centre stretches to 96 x 36.
        panel->setCapInsets(Rect(12, 12, 24, 24));
        panel->setPreferredSize(Size(120, 60));
        // Scatters the panels the same way in every run: x stays within 60 to 579 and y within 30
        // to 929. Panel 15, for example, has 555 % 520 = 35 and so x = 95. As 37 and 520 share no
        // factor, 200 panels get 200 different x values.
        panel->setPosition(
            Vec2(static_cast<float>((i * 37) % 520) + 60.0f, static_cast<float>((i * 53) % 900) + 30.0f));
        root->addChild(panel);
    }
    // Drops the creation references now, so that this release work does not fall into a measured
    // frame. The root survives through its retain, the panels through their parent.
    PoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

void BM_NineSliceVisit(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    Texture2D* texture = frameTexture();
    Node* root = panels(texture, static_cast<int>(state.range(0)));
    // The lambda is one frame's work; the tree is built beforehand and left unchanged between
    // frames.
    qxbench::measureFrames(state, renderer, "allocs_visit",
                           [&] { root->visit(renderer, Mat4::IDENTITY, 0); });
    root->release();
    texture->release();
}
BENCHMARK(BM_NineSliceVisit)->Arg(200)->Unit(benchmark::kMicrosecond);

// Every panel takes a new size each frame (a growing pop-up), so the slices are placed again each visit.
void BM_NineSliceResizeEveryFrame(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    Texture2D* texture = frameTexture();
    Node* root = panels(texture, static_cast<int>(state.range(0)));
    int frame = 0;
    qxbench::measureFrames(state, renderer, "allocs_visit",
                           [&]
                           {
                               ++frame;
                               // Widths run from 100 to 139 and then drop back to 100, so no frame
                               // asks for the size the panels already have.
                               const Size size(100.0f + static_cast<float>(frame % 40), 60.0f);
                               for (Node* child : root->getChildren())
                               {
                                   // Valid only because panels() puts nothing but Scale9Sprite
                                   // under the root; a child of another type would make this cast
                                   // undefined.
                                   static_cast<Scale9Sprite*>(child)->setPreferredSize(size);
                               }
                               root->visit(renderer, Mat4::IDENTITY, 0);
                           });
    root->release();
    texture->release();
}
BENCHMARK(BM_NineSliceResizeEveryFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
