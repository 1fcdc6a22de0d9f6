#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

#include <string>

namespace engine
{

// The engine's version text, "engine 3.3".
const char* engineVersion();

// What the GPU can do, plus the engine's information values, as typed fields and as a dictionary of named
// values. Until the GPU has been queried every capability answers false (or 0), except the light counts (1).
class Configuration : public Ref
{
public:
    // What the driver reports; gathered from the current GL context or given directly.
    struct GPUInfo
    {
        std::string vendor;
        std::string renderer;
        std::string version;
        std::string extensions;
        int maxTextureSize = 0;
        int maxTextureUnits = 0;
        int maxSamplesAllowed = 0;
    };

    static Configuration* getInstance();
    static void destroyInstance();

    // Writes the "engine." information values.
    bool init();

    // Queries the current GL context (must be current on this thread) and stores the answers.
    void gatherGPUInfo();
    // Stores driver answers: the "gl." values and the capability fields derived from the extension text.
    void setGPUInfo(const GPUInfo& info);

    // Plain substring search in the extension text; false before the GPU has been queried.
    bool checkForGLExtension(const std::string& name) const;

    // The stored value, or the given default when the key is absent.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);
    // Indented dump of every value.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // Always false here: ETC1 images are decoded in software.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

private:
    Configuration() = default;

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // Copied: the driver's own text lives only as long as its context.
    std::string _glExtensions;
    bool _hasGLExtensions = false;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
};

} // namespace engine
