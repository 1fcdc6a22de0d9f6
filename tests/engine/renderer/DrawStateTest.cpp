// The state the renderer says a draw is made in is the one its frame draws it in: a loading screen that
// prepares the states a later scene needs asks for them so.
#include "engine/renderer/DrawState.h"
#include "StripedTexture.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "support/HeadlessApp.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{

using engine::BlendFunc;
using engine::Color3B;

// The program, blending and texture bound at a draw.
struct BoundState
{
    GLint program = 0;
    BlendFunc blend = BlendFunc::DISABLE;
    GLint texture = 0;

    bool operator==(const BoundState& o) const
    {
        return program == o.program && blend == o.blend && texture == o.texture;
    }
};

std::ostream& operator<<(std::ostream& out, const BoundState& state)
{
    return out << "program " << state.program << ", blending " << state.blend.src << "/" << state.blend.dst
               << ", texture " << state.texture;
}

void noteBoundState(void* draws)
{
    BoundState state;
    glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
    // The state cache switches blending off for {GL_ONE, GL_ZERO} and leaves the function as it was.
    if (glIsEnabled(GL_BLEND) == GL_TRUE)
    {
        GLint src = 0;
        GLint dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        state.blend = {static_cast<GLenum>(src), static_cast<GLenum>(dst)};
    }
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
    static_cast<std::vector<BoundState>*>(draws)->push_back(state);
}

// Opaque, or half of its texels translucent.
engine::Texture2D* makeTexture(bool opaque)
{
    return qxtest::stripedTexture([opaque](int x, int) -> uint8_t { return opaque || x % 2 == 0 ? 255 : 128; });
}

class DrawStateTest : public qxtest::HeadlessSceneTest
{
protected:
    DrawStateTest() : qxtest::HeadlessSceneTest(64, 64) {}

    // The states of the draws of one frame of the scene, drawn whole.
    std::vector<BoundState> drawsOf(engine::Scene* scene)
    {
        run(scene);
        engine::Director* director = engine::Director::getInstance();
        std::vector<BoundState> draws;
        director->getRenderer()->getScreenFrames().forget();
        engine::WorkCounter::setCounting(true);
        engine::WorkCounter::setDrawWatcher(noteBoundState, &draws);
        app->stepFrames(1);
        engine::WorkCounter::setDrawWatcher(nullptr, nullptr);
        engine::WorkCounter::setCounting(false);
        return draws;
    }

    static BoundState boundFor(const engine::DrawState& state)
    {
        BoundState bound;
        bound.program = state.program != nullptr ? static_cast<GLint>(state.program->getProgram()) : -1;
        bound.blend = state.blend;
        bound.texture = state.texture != nullptr ? static_cast<GLint>(state.texture->getName()) : 0;
        return bound;
    }
};

// Sprites and a batch of sprites, white or tinted or faded, on opaque or translucent texels, each alone in
// a frame: its draw is made in the state the renderer gives for it.
TEST_F(DrawStateTest, ADrawIsMadeInTheStateTheRendererGivesForIt)
{
    enum Kind
    {
        kSprite,
        kBatch,
    };
    struct Case
    {
        const char* name;
        Kind kind;
        bool opaqueTexels;
        Color3B colour;
        uint8_t opacity;
        BlendFunc blend; // DISABLE: the node's own
        bool white;      // what the description says of the vertices
        bool opaque;     // and of the samples
    };
    const Color3B tint(200, 120, 40);
    const std::vector<Case> cases = {
        {"white sprite, opaque texels", kSprite, true, Color3B::WHITE, 255, BlendFunc::DISABLE, true, true},
        {"white sprite, translucent texels", kSprite, false, Color3B::WHITE, 255, BlendFunc::DISABLE, true,
         false},
        {"tinted sprite, opaque texels", kSprite, true, tint, 255, BlendFunc::DISABLE, false, true},
        {"faded sprite, opaque texels", kSprite, true, Color3B::WHITE, 128, BlendFunc::DISABLE, false, false},
        {"tinted sprite, translucent texels", kSprite, false, tint, 255, BlendFunc::DISABLE, false, false},
        {"white additive sprite, opaque texels", kSprite, true, Color3B::WHITE, 255, BlendFunc::ADDITIVE,
         true, true},
        {"white batch, opaque texels", kBatch, true, Color3B::WHITE, 255, BlendFunc::DISABLE, true, true},
        {"white batch, translucent texels", kBatch, false, Color3B::WHITE, 255, BlendFunc::DISABLE, true,
         false},
        {"tinted batch, opaque texels", kBatch, true, tint, 255, BlendFunc::DISABLE, false, true},
        {"tinted batch, translucent texels", kBatch, false, tint, 255, BlendFunc::DISABLE, false, false},
    };
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine::Texture2D* texture = makeTexture(c.opaqueTexels);
        engine::Scene* scene = engine::Scene::create();
        engine::DrawDescription described;
        described.texture = texture;
        described.white = c.white;
        described.opaque = c.opaque;
        engine::Sprite* sprite = nullptr;
        if (c.kind == kSprite)
        {
            sprite = engine::Sprite::createWithTexture(texture);
            scene->addChild(sprite);
            if (c.blend != BlendFunc::DISABLE)
            {
                sprite->setBlendFunc(c.blend);
            }
            described.program = sprite->getGLProgram();
            described.blend = sprite->getBlendFunc();
        }
        else
        {
            engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(texture);
            scene->addChild(batch);
            sprite = engine::Sprite::createWithTexture(texture);
            batch->addChild(sprite);
            described.program = batch->getGLProgram();
            described.blend = batch->getBlendFunc();
        }
        sprite->setScale(4.0f);
        sprite->setPosition(32.0f, 32.0f);
        sprite->setColor(c.colour);
        sprite->setOpacity(c.opacity);

        const std::vector<BoundState> draws = drawsOf(scene);
        const BoundState expected = boundFor(renderer->getDrawState(described));
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws.front(), expected);
    }
}

} // namespace
