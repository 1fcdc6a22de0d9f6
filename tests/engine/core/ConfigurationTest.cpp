/*
 * Checks what Configuration reports before and after the GPU is known. Most of the GPU answers
 * come from a GPUInfo filled in by hand and passed to setGPUInfo, so they do not depend on the
 * machine; the last test lets gatherGPUInfo ask a real driver through a headless surface.
 * Configuration is a singleton, so the fixture destroys it before and after each test to keep one
 * test's answers out of the next.
 */
#include "engine/core/Configuration.h"

#include <gtest/gtest.h>

namespace
{

using engine::Configuration;
using engine::Value;

// Each test starts from a fresh instance, as before the GPU is queried.
class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::destroyInstance();
        config = Configuration::getInstance();
    }
    void TearDown() override { Configuration::destroyInstance(); }

    // Fields not set here keep their GPUInfo defaults, which is why the allowed samples are
    // expected to be 0 later on.
    static Configuration::GPUInfo driver(const std::string& extensions)
    {
        Configuration::GPUInfo info;
        info.vendor = "Vendor";
        info.renderer = "Renderer";
        info.version = "OpenGL ES 2.0";
        info.extensions = extensions;
        info.maxTextureSize = 4096;
        info.maxTextureUnits = 16;
        return info;
    }

    Configuration* config = nullptr;
};

TEST_F(ConfigurationTest, BeforeTheGPUIsQueriedOnlyTheLightCountsAreSet)
{
    EXPECT_EQ(config, Configuration::getInstance());
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_FALSE(config->supportsShareableVAO());
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 1);
}

TEST_F(ConfigurationTest, InformationValuesAndDefaults)
{
    EXPECT_EQ(config->getValue("engine.version").asString(), "engine 3.3");
    // This key exists, so the fallback Value(1) is ignored. The missing engine.fps returns its
    // fallback 60, and a missing key without a fallback gives a null value.
    EXPECT_EQ(config->getValue("engine.build_type", Value(1)).asString(), "RELEASE");
    EXPECT_EQ(config->getValue("engine.compiled_with_gl_state_cache").getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(config->getValue("engine.compiled_with_gl_state_cache").asBool());
    EXPECT_FALSE(config->getValue("engine.compiled_with_profiler").asBool());
    EXPECT_EQ(config->getValue("engine.fps", Value(60)).asInt(), 60);
    EXPECT_TRUE(config->getValue("engine.display_fps").isNull());
    EXPECT_TRUE(config->getValue("gl.vendor").isNull()) << "no GL value before the query";

    std::string info = config->getInfo();
    // Searching with rfind at position 0 tests for a prefix. The values that follow stand on lines
    // of their own as tab, key, colon and text, with booleans written as words.
    EXPECT_EQ(info.rfind("\n{\n", 0), 0u);
    EXPECT_NE(info.find("\tengine.version: engine 3.3\n"), std::string::npos);
    EXPECT_NE(info.find("\tengine.compiled_with_profiler: false\n"), std::string::npos);
}

TEST_F(ConfigurationTest, DriverAnswersFillFieldsAndValues)
{
    config->setGPUInfo(driver("GL_EXT_texture_compression_s3tc GL_OES_compressed_ETC1_RGB8_texture "
                              "GL_OES_vertex_array_object GL_EXT_discard_framebuffer"));
    EXPECT_EQ(config->getMaxTextureSize(), 4096);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), 4096);
    EXPECT_EQ(config->getValue("gl.max_texture_units").asInt(), 16);
    EXPECT_EQ(config->getValue("gl.max_samples_allowed").asInt(), 0);
    EXPECT_EQ(config->getValue("gl.vendor").asString(), "Vendor");
    EXPECT_EQ(config->getValue("gl.version").asString(), "OpenGL ES 2.0");

    // The vertex-array-object test is a substring match, so the OES name counts.
    EXPECT_TRUE(config->supportsShareableVAO());
    EXPECT_TRUE(config->getValue("gl.supports_vertex_array_object").asBool());
    EXPECT_TRUE(config->supportsS3TC());
    EXPECT_TRUE(config->supportsDiscardFramebuffer());
    // No extension in the list above stands for this; it is false before the query and true after
    // it.
    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->getValue("gl.supports_PVRTC").asBool());
    EXPECT_FALSE(config->supportsBGRA8888());

    // ETC1 is reported by the driver but never used.
    EXPECT_TRUE(config->getValue("gl.supports_ETC1").asBool());
    EXPECT_FALSE(config->supportsETC());

    // A part of the extension string is enough to match, even one that is no full extension name.
    EXPECT_TRUE(config->checkForGLExtension("texture_compression"));
    EXPECT_FALSE(config->checkForGLExtension("GL_IMG_texture_compression_pvrtc"));
}

TEST_F(ConfigurationTest, ANewDriverReplacesEarlierAnswers)
{
    config->setGPUInfo(driver("GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA888"));
    EXPECT_TRUE(config->supportsPVRTC());
    EXPECT_TRUE(config->supportsBGRA8888());
    // The second call must clear flags that the first one set, in the fields as well as in the
    // values, and not merely add to them.
    config->setGPUInfo(driver(""));
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->getValue("gl.supports_BGRA8888").asBool());
    EXPECT_FALSE(config->supportsShareableVAO());
}

} // namespace

#include "engine/platform/linux/HeadlessGLSurface.h"

#include <GLES2/gl2.h>

namespace
{

TEST_F(ConfigurationTest, GathersTheAnswersOfARealDriver)
{
    auto surface = engine::HeadlessGLSurface::create(16, 16);
    ASSERT_TRUE(surface) << "no headless OpenGL ES context";
    // GL calls need a current context, so this comes before gatherGPUInfo. The surface stays in
    // scope to the end because the test itself calls GL later.
    ASSERT_TRUE(surface->makeCurrent());

    config->gatherGPUInfo();
    // OpenGL keeps an error flag until glGetError reads it, so a query that failed inside
    // gatherGPUInfo would show up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR))
        << "the query of an absent extension left an error";
    EXPECT_FALSE(config->getValue("gl.vendor").asString().empty());
    EXPECT_FALSE(config->getValue("gl.version").asString().empty());
    // OpenGL ES 2.0 guarantees a texture size of at least 64 and at least 8 texture units, so
    // these bounds do not depend on the driver.
    EXPECT_GE(config->getMaxTextureSize(), 64);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), config->getMaxTextureSize());
    EXPECT_GE(config->getValue("gl.max_texture_units").asInt(), 8);
    EXPECT_TRUE(config->supportsNPOT());

    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(config->supportsShareableVAO(),
              std::string(extensions).find("vertex_array_object") != std::string::npos);
}

} // namespace
