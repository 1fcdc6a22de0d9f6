// The states a software rasterizer builds code for, as the game draws in them after the splash.
#include "PlaythroughPlayer.h"

#include "engine/core/EventListenerCustom.h"
#include "engine/director/EventDispatcher.h"
#include "engine/renderer/DrawState.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/TextureProtocol.h"
#include "engine/scene/TransitionScene.h"
#include "game/scene/CSplashScene.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// What a software rasterizer builds code for at a draw: the program, the blending, and the bound texture's
// filtering, wrapping and which of its sides are powers of two.
struct StateKey
{
    GLint program = 0;
    engine::BlendFunc blend = engine::BlendFunc::DISABLE;
    std::array<GLint, 4> sampling{};
    std::array<bool, 2> powersOfTwo{};

    bool operator<(const StateKey& o) const
    {
        return std::tie(program, blend, sampling, powersOfTwo) <
               std::tie(o.program, o.blend, o.sampling, o.powersOfTwo);
    }
};

std::ostream& operator<<(std::ostream& out, const StateKey& key)
{
    // The built-in programs by their type.
    int type = 0;
    for (; type < engine::GLProgramCache::kShaderType_MAX; ++type)
    {
        const engine::GLProgram* program = engine::GLProgramCache::getInstance()->getBuiltInGLProgram(type);
        if (program != nullptr && static_cast<GLint>(program->getProgram()) == key.program)
        {
            break;
        }
    }
    return out << "program " << key.program << " (built-in type " << type << "), blending " << key.blend.src
               << "/" << key.blend.dst << ", sampling " << key.sampling[0] << "/" << key.sampling[1] << "/"
               << key.sampling[2] << "/" << key.sampling[3] << ", sides of powers of two "
               << key.powersOfTwo[0] << "/" << key.powersOfTwo[1];
}

// A draw's state as GL has it: the texture by its name, whose size GL does not tell.
struct BoundDraw
{
    StateKey key;
    GLint texture = 0;
};

// The sampling of the texture bound.
std::array<GLint, 4> boundSampling()
{
    std::array<GLint, 4> sampling{};
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    if (texture != 0)
    {
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &sampling[0]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &sampling[1]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &sampling[2]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &sampling[3]);
    }
    return sampling;
}

// The state of a draw being made.
BoundDraw boundDraw()
{
    BoundDraw draw;
    glGetIntegerv(GL_CURRENT_PROGRAM, &draw.key.program);
    // The state cache switches blending off for {GL_ONE, GL_ZERO} and leaves the function as it was.
    if (glIsEnabled(GL_BLEND) == GL_TRUE)
    {
        GLint src = 0;
        GLint dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        draw.key.blend = {static_cast<GLenum>(src), static_cast<GLenum>(dst)};
    }
    // A program that samples no texture draws alike whatever is bound.
    GLint uniforms = 0;
    glGetProgramiv(static_cast<GLuint>(draw.key.program), GL_ACTIVE_UNIFORMS, &uniforms);
    bool samples = false;
    for (GLint i = 0; i < uniforms && !samples; ++i)
    {
        char name[64];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(static_cast<GLuint>(draw.key.program), static_cast<GLuint>(i), sizeof(name),
                           nullptr, &size, &type, name);
        samples = type == GL_SAMPLER_2D;
    }
    if (samples)
    {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &draw.texture);
        draw.key.sampling = boundSampling();
    }
    return draw;
}

bool isPowerOfTwo(int side)
{
    return side > 0 && (side & (side - 1)) == 0;
}

std::array<bool, 2> powersOfTwo(const engine::Texture2D& texture)
{
    return {isPowerOfTwo(texture.getPixelsWide()), isPowerOfTwo(texture.getPixelsHigh())};
}

// Which sides of the textures of the nodes under `node` are powers of two, by GL name.
void noteTextures(const engine::Node* node, std::map<GLint, std::array<bool, 2>>& textures)
{
    if (node == nullptr)
    {
        return;
    }
    if (const auto* textured = dynamic_cast<const engine::TextureProtocol*>(node))
    {
        if (const engine::Texture2D* texture = textured->getTexture())
        {
            textures[static_cast<GLint>(texture->getName())] = powersOfTwo(*texture);
        }
    }
    if (const auto* transition = dynamic_cast<const engine::TransitionScene*>(node))
    {
        noteTextures(transition->getInScene(), textures);
        noteTextures(transition->getOutScene(), textures);
    }
    if (const auto* holder = dynamic_cast<const engine::ProtectedNode*>(node))
    {
        for (const engine::Node* child : holder->getProtectedChildren())
        {
            noteTextures(child, textures);
        }
    }
    for (const engine::Node* child : node->getChildren())
    {
        noteTextures(child, textures);
    }
}

class SplashWarmUpTest : public scenetest::Playthrough
{
};

// A saved game continued: the title's fade and first frames, the temple, and the change to the map build
// no state but one the splash leaves to the temple: each they draw in was built while the splash showed,
// in a frame of its own or by a draw of nothing the splash had the renderer prepare. (The splash describes
// the draws it prepares and the renderer says the state each is made in; a state the renderer draws in
// otherwise, or a draw of the game's the splash leaves out, shows here.)
TEST_F(SplashWarmUpTest, TheTitleTheTempleAndTheMapDrawOnlyInStatesTheSplashBuilt)
{
    std::vector<BoundDraw> draws;
    engine::WorkCounter::setCounting(true);
    engine::WorkCounter::setDrawWatcher(
        [](void* context) { static_cast<std::vector<BoundDraw>*>(context)->push_back(boundDraw()); }, &draws);
    std::map<GLint, std::array<bool, 2>> textures;
    std::set<StateKey> built;
    // By the scene that last ran.
    std::map<std::string, std::set<StateKey>> later;
    std::string scene;
    // Draws whose texture is in no node the test walks to (nor cached), by the set they went to: matched
    // without the sides of their texture.
    std::map<const std::set<StateKey>*, std::set<StateKey>> unknownTextures;
    // Each frame's draws, with the sizes of the textures of the scene drawn and of the cache; names are
    // used again.
    const auto takeDraws = [&](std::set<StateKey>& into)
    {
        textures.clear();
        noteTextures(engine::Director::getInstance()->getRunningScene(), textures);
        // Every cached texture, from the cache's account of them: "... id=NAME WIDTH x HEIGHT @ ...".
        std::istringstream cached(engine::Director::getInstance()->getTextureCache()->getCachedTextureInfo());
        for (std::string line; std::getline(cached, line);)
        {
            const size_t id = line.rfind(" id=");
            unsigned long name = 0;
            unsigned long width = 0;
            unsigned long height = 0;
            if (id != std::string::npos &&
                std::sscanf(line.c_str() + id, " id=%lu %lu x %lu", &name, &width, &height) == 3)
            {
                textures[static_cast<GLint>(name)] = {isPowerOfTwo(static_cast<int>(width)),
                                                      isPowerOfTwo(static_cast<int>(height))};
            }
        }
        for (BoundDraw& draw : draws)
        {
            if (draw.texture != 0)
            {
                const auto found = textures.find(draw.texture);
                if (found == textures.end())
                {
                    unknownTextures[&into].insert(draw.key);
                    continue;
                }
                draw.key.powersOfTwo = found->second;
            }
            into.insert(draw.key);
        }
        draws.clear();
    };
    bool splashShown = false;
    bool splashGone = false;
    size_t prepared = 0;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    engine::EventListenerCustom* listener = events->addCustomEventListener(
        engine::Director::EVENT_AFTER_DRAW,
        [&](engine::EventCustom*)
        {
            CSplashScene* splash = running<CSplashScene>();
            splashShown = splashShown || splash != nullptr;
            splashGone = splashGone || (splashShown && splash == nullptr);
            if (running<CTitleScene>() != nullptr)
                scene = "the title";
            else if (running<CTempleScene>() != nullptr)
                scene = "the temple";
            else if (running<CMapScene>() != nullptr)
                scene = "the map";
            takeDraws(splashGone ? later[scene.empty() ? "the title's fade" : scene] : built);
            for (; splash != nullptr && prepared < splash->getPreparedDraws().size(); ++prepared)
            {
                const engine::DrawState& state = splash->getPreparedDraws()[prepared];
                ASSERT_NE(state.program, nullptr);
                ASSERT_NE(state.texture, nullptr);
                StateKey key;
                key.program = static_cast<GLint>(state.program->getProgram());
                key.blend = state.blend;
                engine::GL::bindTexture2D(state.texture->getName());
                key.sampling = boundSampling();
                key.powersOfTwo = powersOfTwo(*state.texture);
                built.insert(key);
            }
        });
    asTheMarkedCellsLeaveIt();
    if (!HasFatalFailure())
    {
        fromTheTitleToTheMap();
    }
    events->removeEventListener(listener);
    engine::WorkCounter::setDrawWatcher(nullptr, nullptr);
    engine::WorkCounter::setCounting(false);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_GT(prepared, 0u);
    for (const char* name : {"the title", "the temple", "the map"})
    {
        EXPECT_FALSE(later[name].empty()) << name << " drew nothing";
    }
    for (const auto& [name, keys] : later)
    {
        for (const StateKey& key : keys)
        {
            EXPECT_EQ(built.count(key), 1u) << name << " draws in a state not built before it: " << key;
        }
        for (const StateKey& key : unknownTextures[&keys])
        {
            EXPECT_TRUE(std::any_of(built.begin(), built.end(),
                                    [&](const StateKey& b) {
                                        return b.program == key.program && b.blend == key.blend &&
                                               b.sampling == key.sampling;
                                    }))
                << name << " draws in a state not built before it: " << key << " (a texture of unknown size)";
        }
    }
}

} // namespace
