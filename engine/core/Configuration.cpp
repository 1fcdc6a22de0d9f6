/*
 * Keeps one shared object holding engine and GPU facts, both as a dictionary of named values and
 * as typed fields. getInstance creates it and init writes the "engine." entries; the "gl." entries
 * are filled in when setGPUInfo runs, either through gatherGPUInfo or with a GPUInfo built by the
 * caller. setGPUInfo stores the extension text first, then derives most capability flags from it
 * by substring search.
 */
#include "engine/core/Configuration.h"

#include <GLES2/gl2.h>

#include <new>

namespace engine
{
namespace
{
Configuration* s_sharedConfiguration = nullptr;

constexpr GLenum kMaxSamplesApple = 0x8D57;

// glGetString returns null on failure, and building a std::string from null is undefined, so null
// becomes empty text.
std::string glText(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// A rejected query leaves value untouched, so the caller then gets the starting 0.
int glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}
} // namespace

const char* engineVersion()
{
    return "engine 3.3";
}

Configuration* Configuration::getInstance()
{
    // A failed allocation yields null, and the next call tries again.
    if (!s_sharedConfiguration)
    {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration)
            s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    // Gives up the singleton's own reference. A later getInstance builds a fresh object without
    // any "gl." values until setGPUInfo runs on it.
    if (s_sharedConfiguration)
        s_sharedConfiguration->release();
    s_sharedConfiguration = nullptr;
}

bool Configuration::init()
{
    _valueDict["engine.version"] = Value(engineVersion());
    _valueDict["engine.compiled_with_profiler"] = Value(false);
    _valueDict["engine.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["engine.build_type"] = Value("RELEASE");
    return true;
}

// The error loop also discards errors raised before this call. Its limit of 8 keeps it finite when
// glGetError never returns GL_NO_ERROR.
void Configuration::gatherGPUInfo()
{
    GPUInfo info;
    info.vendor = glText(GL_VENDOR);
    info.renderer = glText(GL_RENDERER);
    info.version = glText(GL_VERSION);
    info.extensions = glText(GL_EXTENSIONS);
    info.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    info.maxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    info.maxSamplesAllowed = glInteger(kMaxSamplesApple);
    // Drivers without the multisample extension reject the last query; leave no error behind for others.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    setGPUInfo(info);
}

void Configuration::setGPUInfo(const GPUInfo& info)
{
    _valueDict["gl.vendor"] = Value(info.vendor);
    _valueDict["gl.renderer"] = Value(info.renderer);
    _valueDict["gl.version"] = Value(info.version);

    // Must come before the checks below: checkForGLExtension reads both members and answers false
    // until the flag is set.
    _glExtensions = info.extensions;
    _hasGLExtensions = true;

    _maxTextureSize = info.maxTextureSize;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = info.maxTextureUnits;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = info.maxSamplesAllowed;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    // The dictionary entry records what the driver reports, while supportsETC() stays false
    // regardless.
    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);
    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);
    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);
    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);

    // Not derived from the extension text, so it turns true with whatever GPUInfo is stored.
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);

    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);
    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);
    // Given without a prefix so that vendor variants match, for example
    // GL_OES_vertex_array_object.
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);
}

bool Configuration::checkForGLExtension(const std::string& name) const
{
    return _hasGLExtensions && _glExtensions.find(name) != std::string::npos;
}

// Returns a reference to the stored entry or to the caller's own default, so a temporary passed as
// default must not be used after the full expression.
const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = _valueDict.find(key);
    return it != _valueDict.end() ? it->second : defaultValue;
}

// Changes the dictionary only; the typed fields and their getters keep their values.
void Configuration::setValue(const std::string& key, const Value& value)
{
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const
{
    return Value(_valueDict).getDescription();
}

} // namespace engine
