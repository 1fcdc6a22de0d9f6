#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace engine
{

class GLProgram;
class GLProgramState;

// Draws one indexed 3D mesh from the caller's GL buffers with a program state, optionally skinned by a
// matrix palette and lit by the scene's lights. The renderer executes a lone mesh command; a run of them
// shares its cull and depth state, which is undone once after the run.
class MeshCommand : public RenderCommand
{
public:
    // A light as the lit programs see it.
    struct Light
    {
        enum class Type : int
        {
            DIRECTIONAL = 0,
            POINT = 1,
            SPOT = 2,
            AMBIENT = 3,
        };
        Type type = Type::AMBIENT;
        bool enabled = true;
        // Lights whose flag shares a bit with a command's light mask light its mesh.
        unsigned int lightFlag = 1;
        Color3B displayedColor = Color3B(255, 255, 255);
        float intensity = 1.0f;
        Mat4 nodeToWorld;
        float range = 1.0f;
        float innerAngleCos = 1.0f;
        float outerAngleCos = 0.0f;
    };

    MeshCommand();
    ~MeshCommand() override;

    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // The buffers and the program state stay the caller's; the command only draws from them.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
              ssize_t indexCount, const Mat4& mv);

    void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
    void setCullFace(GLenum cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
    void setDepthWriteEnabled(bool enable) { _depthWriteEnabled = enable; }
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    // `palette` holds `size` vec4 rows and must outlive the draw; null or 0 for a mesh without skinning.
    void setMatrixPalette(const Vec4* palette) { _matrixPalette = reinterpret_cast<const float*>(palette); }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }
    void setLightMask(uint16_t lightmask) { _lightMask = lightmask; }

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Vec4& getDisplayColor() const { return _displayColor; }
    const Mat4& getModelView() const { return _mv; }
    GLuint getVAO() const { return _vao; }
    ssize_t getIndexCount() const { return _indexCount; }

    // The renderer's single-command path.
    void execute();
    // The renderer's path for a run of mesh commands.
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();

    void applyRenderState();
    // Undoes what any mesh command enabled since the last restore.
    static void restoreRenderState();

    void buildVAO();
    void releaseVAO();

    // Sends the lights that count for this mesh to its program (which must be in use).
    void setLightUniforms(const std::vector<Light>& lights);

    // The lights of the running scene; scenes keep no light nodes in this engine, so whoever places lights
    // hands them over here. Empty by default.
    static void setSceneLights(const std::vector<Light>& lights);
    static const std::vector<Light>& getSceneLights();

private:
    bool prepareDraw();
    void setUniforms();
    void drawElements();

    GLuint _textureID;
    GLProgramState* _glProgramState;
    BlendFunc _blendType;
    Vec4 _displayColor;
    const float* _matrixPalette;
    int _matrixPaletteSize;
    GLuint _vao;
    GLuint _vertexBuffer;
    GLuint _indexBuffer;
    GLenum _primitive;
    GLenum _indexFormat;
    ssize_t _indexCount;
    bool _cullFaceEnabled;
    GLenum _cullFace;
    bool _depthTestEnabled;
    bool _depthWriteEnabled;
    Mat4 _mv;
    uint16_t _lightMask;
    // Uniform locations of the program they were looked up in.
    GLProgram* _uniformProgram;
    GLint _colorLocation;
    GLint _paletteLocation;
};

} // namespace engine
