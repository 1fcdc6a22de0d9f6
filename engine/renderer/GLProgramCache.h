#pragma once

#include "engine/core/Ref.h"

#include <string>
#include <unordered_map>

namespace engine
{

class GLProgram;

// Hands out the engine's built-in programs by key, each built when it is first asked for (a start-up builds
// the few it draws with, not all of them), and programs added under keys of their own.
class GLProgramCache : public Ref
{
public:
    // Type numbers of the built-in programs, in table order.
    enum
    {
        kShaderType_PositionTextureColor = 0,
        kShaderType_PositionTextureColor_noMVP,
        kShaderType_PositionTextureColorAlphaTest,
        kShaderType_PositionTextureColorAlphaTestNoMV,
        kShaderType_PositionColor,
        kShaderType_PositionColor_noMVP,
        kShaderType_PositionTexture,
        kShaderType_PositionTexture_uColor,
        kShaderType_PositionTextureA8Color,
        kShaderType_Position_uColor,
        kShaderType_PositionLengthTexureColor,
        kShaderType_LabelDistanceFieldNormal,
        kShaderType_LabelDistanceFieldGlow,
        kShaderType_LabelNormal,
        kShaderType_LabelOutline,
        kShaderType_3DPosition,
        kShaderType_3DPositionTex,
        kShaderType_3DSkinPositionTex,
        kShaderType_3DPositionNormal,
        kShaderType_3DPositionNormalTex,
        kShaderType_3DSkinPositionNormalTex,
        // Added after the others, so that their numbers stand.
        kShaderType_PositionTexture_noMVP,
        kShaderType_MAX,
    };

    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    // Builds every built-in program not built yet.
    void loadDefaultGLPrograms();
    // Compiles and links the built-in program of that type into program; false (with the GL log printed)
    // when compiling or linking fails, and for an unknown type.
    bool loadDefaultGLProgram(GLProgram* program, int type);

    // The program stored under the key (a built-in one is built now if it was not yet), or null.
    GLProgram* getGLProgram(const std::string& key);
    // The built-in program of that type, built now if it was not yet; null for an unknown type. No lookup
    // by name: for the draw paths.
    GLProgram* getBuiltInGLProgram(int type);
    // Stores the program (retained) under the key unless the key is taken; a built-in key is always taken.
    void addGLProgram(GLProgram* program, const std::string& key);
    // Programs stored so far, built-in ones included once built.
    size_t getProgramCount() const { return _programs.size(); }

    // The #define lines of the light counts that the lit programs start with.
    std::string getShaderMacrosForLight() const;

private:
    // Builds and stores the built-in program of that key; false for a key that is not a built-in one.
    bool buildDefaultGLProgram(const std::string& key);

    std::unordered_map<std::string, GLProgram*> _programs;
    GLProgram* _builtIn[kShaderType_MAX] = {};
};

} // namespace engine
