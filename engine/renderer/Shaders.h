#pragma once

namespace engine
{
namespace shaders
{

// Sources of the built-in programs. Each is compiled after the precision line and the built-in uniform
// declarations that GLProgram prepends, so none declares u_PMatrix, u_MVPMatrix, u_Texture0 and the rest.
extern const char* const positionTextureColorVert;
extern const char* const positionTextureColorNoMvpVert;
extern const char* const positionTextureColorFrag;
extern const char* const positionTextureColorAlphaTestFrag;
extern const char* const positionColorVert;
extern const char* const positionColorFrag;
extern const char* const positionTextureVert;
extern const char* const positionTextureNoMvpVert;
extern const char* const positionTextureFrag;
extern const char* const positionTextureUColorFrag;
extern const char* const positionTextureA8ColorFrag;
extern const char* const positionUColorVert;
extern const char* const positionUColorFrag;
extern const char* const positionColorLengthTextureVert;
extern const char* const positionColorLengthTextureFrag;
extern const char* const labelDistanceFieldNormalFrag;
extern const char* const labelDistanceFieldGlowFrag;
extern const char* const labelNormalFrag;
extern const char* const labelOutlineFrag;
extern const char* const positionVert3D;
extern const char* const skinPositionVert3D;
extern const char* const colorFrag3D;
extern const char* const colorTextureFrag3D;
extern const char* const positionNormalTextureVert3D;
extern const char* const skinPositionNormalTextureVert3D;
extern const char* const colorNormalFrag3D;
extern const char* const colorNormalTextureFrag3D;

} // namespace shaders
} // namespace engine
