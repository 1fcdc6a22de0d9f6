#pragma once

#include "engine/core/Ref.h"

#include <string>
#include <unordered_map>

namespace engine
{

class GLProgram;

// Builds the engine's built-in programs once, on first use, and hands them out by key.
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
        kShaderType_MAX,
    };

    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    void loadDefaultGLPrograms();
    // Compiles and links the built-in program of that type into program; false (with the GL log printed)
    // when compiling or linking fails, and for an unknown type.
    bool loadDefaultGLProgram(GLProgram* program, int type);

    // The program stored under the key, or null.
    GLProgram* getGLProgram(const std::string& key);
    // Stores the program (retained) under the key unless the key is taken.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The #define lines of the light counts that the lit programs start with.
    std::string getShaderMacrosForLight() const;

private:
    std::unordered_map<std::string, GLProgram*> _programs;
};

} // namespace engine
