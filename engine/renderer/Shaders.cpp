/*
 * Holds the GLSL sources of the renderer's built-in programs as string constants, each the text of
 * one vertex or fragment stage. A vertex text works with a fragment text when the varyings the
 * fragment reads are written under the same names and types, so a renamed varying has to change on
 * both sides. The matrices, u_Texture0 and the MAX_..._LIGHT_NUM counts are used without being
 * declared here, so their declarations and defines must stand ahead of the text when it is
 * compiled. The flat shaders pass v_fragmentColor and v_texCoord, while the 3D ones pass
 * TextureCoordOut and, when lit, a normal and vectors to the lights. The two lit fragment shaders
 * share one lighting text, joined in by macro.
 */
#include "engine/renderer/Shaders.h"

namespace engine
{
namespace shaders
{

// Takes positions in model space, since u_MVPMatrix carries them the whole way to clip space; a
// draw therefore has one transform for its vertices. The precision words stand behind GL_ES
// because they belong to GLSL ES. There lowp covers at least -2 to 2 in steps of 1/256, enough for
// colours between 0 and 1, while texture coordinates get the finer mediump.
const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Applies the projection alone, so the vertices must already have been transformed by their model
// view before they are uploaded. That is what lets quads with different transforms share one draw.
// Feeding it untransformed vertices would place them as if their model view were the identity. It
// writes the same varyings as positionTextureColorVert and so takes the same fragment shaders.
const char* const positionTextureColorNoMvpVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = u_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Multiplies texel and vertex colour channel by channel and does not scale rgb by alpha: a texel
// of (1, 0, 0, 1) under a vertex colour of (1, 1, 1, 0.5) gives (1, 0, 0, 0.5). Whether that is
// premultiplied depends on the inputs, so the blend function has to suit them.
const char* const positionTextureColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(u_Texture0, v_texCoord);
}
)";

// Compares the texel's own alpha, before the vertex colour is applied, so fading a sprite through
// its vertex alpha does not change the shape that is cut out. The limit itself is dropped: with
// u_alpha_value at 0.5 an alpha of 0.5 is discarded and 0.6 is kept, and at 0 only fully
// transparent texels go. A discarded fragment leaves depth and stencil untouched as well as
// colour, which drawing with a zero alpha would not do.
const char* const positionTextureColorAlphaTestFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_alpha_value;

void main()
{
    vec4 texColor = texture2D(u_Texture0, v_texCoord);
    if (texColor.a <= u_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// For untextured geometry coloured per vertex. It writes no v_texCoord, so it cannot be linked
// with a fragment shader that samples through that varying.
const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Writes the interpolated colour as it comes, without multiplying rgb by alpha; vertex colours
// must already be in the form the blend function expects.
const char* const positionColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Passes no colour on, so it goes with fragment shaders that read only v_texCoord:
// positionTextureFrag for the plain texel, or positionTextureUColorFrag for one tint over the
// whole draw.
const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The projection-only counterpart of positionTextureVert: positions must arrive with their model
// view applied, and the varying is the same, so either vertex shader fits the same fragment
// shaders.
const char* const positionTextureNoMvpVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = u_PMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Its own sampler, highp: the texel stays in 32-bit floats instead of a 16-bit round trip that gives the same
// bytes anyway (nothing multiplies it), a tenth less work per pixel on a software rasterizer. A fragment
// stage without highp, and desktop GLSL, take the default sampler. An unset sampler reads texture unit 0,
// where u_Texture0 is.
const char* const positionTextureFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

#if defined(GL_ES) && defined(GL_FRAGMENT_PRECISION_HIGH)
uniform highp sampler2D u_texture;
#else
uniform sampler2D u_texture;
#endif
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// The tint is a uniform, so it is constant over a draw and a change of colour needs another draw.
// A uniform that was never set reads as zero after linking, which would make the output
// transparent black; u_color has to be set even when no tint is wanted, to (1, 1, 1, 1).
const char* const positionTextureUColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(u_Texture0, v_texCoord) * u_color;
}
)";

// Takes only alpha from the texture and rgb from the vertex colour. An alpha-only texture samples
// its rgb as 0, so the plain product used by positionTextureColorFrag would turn the picture
// black. A vertex colour of (1, 0.5, 0, 0.8) over a texel alpha of 0.5 gives (1, 0.5, 0, 0.4): rgb
// is not scaled by the texel's coverage.
const char* const positionTextureA8ColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(u_Texture0, v_texCoord).a);
}
)";

// Colours the whole draw from one uniform, yet hands it on as v_fragmentColor so that the fragment
// stage is the same as for per-vertex colours. gl_PointSize is in pixels and matters only when
// points are drawn; u_pointSize must then be set to a positive value, since an unset uniform is 0.
const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Has the same text as positionColorFrag. Paired with positionUColorVert, the interpolation
// changes nothing, because each vertex hands over the same u_color.
const char* const positionUColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Multiplies rgb by alpha here, so the colour leaves premultiplied: (1, 0.5, 0, 0.5) becomes (0.5,
// 0.25, 0, 0.5). Vertex colours must therefore come in unmultiplied, or they would be darkened
// twice. The attribute is spelled a_texcoord, with a small c, unlike a_texCoord elsewhere;
// attributes are found by exact name, so a binding for one does not serve the other.
const char* const positionColorLengthTextureVert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = u_MVPMatrix * a_position;
}
)";

// Uses the texture coordinate as an offset from a centre and cuts the shape to the unit circle.
// step gives 1 while the length is at most 1, so (0.5, 0.5), length about 0.71, keeps its colour
// and (1, 1), length about 1.41, becomes zero. A vertex set with (0, 0) throughout is filled
// solid. Outside the circle it writes zeros instead of discarding: premultiplied blending then
// leaves the picture as it was, but depth or stencil writes still happen there.
const char* const positionColorLengthTextureFrag = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The texture's alpha is a distance, with the glyph's edge at 0.5, not a coverage. smoothstep
// turns the band from 0.46 to 0.54 into a soft edge: 0.46 gives 0, 0.5 gives 0.5, 0.52 gives about
// 0.84 and 0.54 gives 1. The band is fixed in distance units, so its width in pixels grows as the
// glyph is enlarged. Only alpha carries the edge; rgb stays unscaled.
const char* const labelDistanceFieldNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(u_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Uses two ramps over the same distance: alpha picks between glow and text colour across the
// glyph's edge, and mu fades the glow out beyond it. The square root moves the start of the glow
// from 0.5 down to a distance of 0.25, since sqrt(0.25) is 0.5. At 0.36 alpha is 0 and mu is about
// 0.10, so the glow colour shows faintly; from 0.54 up the text colour shows at full strength.
// Taking the larger ramp keeps the glow from thinning the glyph.
const char* const labelDistanceFieldGlowFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(u_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

const char* const labelNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(u_Texture0, v_texCoord).a);
}
)";

const char* const labelOutlineFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 sample = texture2D(u_Texture0, v_texCoord);
    float fontAlpha = sample.a;
    float outlineAlpha = sample.r;
    if (outlineAlpha > 0.0)
    {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    }
    else
    {
        discard;
    }
}
)";

// Flips the texture's vertical coordinate, so 0.25 is sampled at 0.75; mesh data must therefore
// not be flipped beforehand. It passes on no normal, which limits it to the unlit colorFrag3D and
// colorTextureFrag3D.
const char* const positionVert3D = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// Three rows of an affine joint matrix per joint.
const char* const skinPositionVert3D = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

varying vec2 TextureCoordOut;

vec4 getPosition()
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    vec4 matrixPalette1 = u_matrixPalette[matrixIndex] * blendWeight;
    vec4 matrixPalette2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    vec4 matrixPalette3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0)
    {
        matrixIndex = int(a_blendIndex[1]) * 3;
        matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
        matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0)
        {
            matrixIndex = int(a_blendIndex[2]) * 3;
            matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
            matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0)
            {
                matrixIndex = int(a_blendIndex[3]) * 3;
                matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
                matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }

    vec4 position = vec4(a_position, 1.0);
    vec4 skinnedPosition;
    skinnedPosition.x = dot(position, matrixPalette1);
    skinnedPosition.y = dot(position, matrixPalette2);
    skinnedPosition.z = dot(position, matrixPalette3);
    skinnedPosition.w = position.w;
    return skinnedPosition;
}

void main()
{
    vec4 position = getPosition();
    gl_Position = u_MVPMatrix * position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// u_color has no precision of its own, so on GLES a default float precision must stand ahead of
// this text when it is compiled. The varying names its own, mediump, and does not depend on that
// default. The output is the uniform alone, the same for each fragment of the draw.
const char* const colorFrag3D = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Multiplies the texel by a colour that holds for the whole draw, alpha included. TextureCoordOut
// arrives already flipped by the vertex shader and must not be flipped again here. As in
// colorFrag3D, u_color takes its precision from a default set ahead of the text.
const char* const colorTextureFrag3D = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(u_Texture0, TextureCoordOut) * u_color;
}
)";

// Works in eye space: light positions are subtracted from the vertex after u_MVMatrix, so they
// must be given in eye space as well. The vectors to the lights are left unnormalized on purpose
// of use: the fragment stage needs their length for the falloff with distance. The light counts
// size the arrays and remove those of absent kinds, so both stages must be compiled with the same
// counts or their varyings will not match. More point or spot lights also take more of the limited
// varyings.
const char* const positionNormalTextureVert3D = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
#endif
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying vec2 TextureCoordOut;

#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
varying vec3 v_normal;
#endif

void main()
{
    vec4 ePosition = u_MVMatrix * a_position;
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
    {
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i].xyz - ePosition.xyz;
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
    {
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
    }
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
    v_normal = u_NormalMatrix * a_normal;
#endif
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = u_PMatrix * ePosition;
}
)";

// Blends up to four joints, each holding three matrix rows: joint 5 uses entries 15 to 17, and
// indices must stay below 60. The first weight is always applied, and the first later weight that
// is not positive ends the blend, so weights must be packed to the front: with 0.7, 0, 0.3 the
// third is ignored. Nothing normalizes them, so they should sum to 1. The normal enters with w at
// 0, which leaves the joints' translation out of it, while the position's 1 lets it in.
const char* const skinPositionNormalTextureVert3D = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
#endif
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

varying vec2 TextureCoordOut;

#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
varying vec3 v_normal;

void getPositionAndNormal(out vec4 position, out vec3 normal)
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    vec4 matrixPalette1 = u_matrixPalette[matrixIndex] * blendWeight;
    vec4 matrixPalette2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    vec4 matrixPalette3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0)
    {
        matrixIndex = int(a_blendIndex[1]) * 3;
        matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
        matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0)
        {
            matrixIndex = int(a_blendIndex[2]) * 3;
            matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
            matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0)
            {
                matrixIndex = int(a_blendIndex[3]) * 3;
                matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
                matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }

    vec4 p = vec4(a_position, 1.0);
    position.x = dot(p, matrixPalette1);
    position.y = dot(p, matrixPalette2);
    position.z = dot(p, matrixPalette3);
    position.w = p.w;

    vec4 n = vec4(a_normal, 0.0);
    normal.x = dot(n, matrixPalette1);
    normal.y = dot(n, matrixPalette2);
    normal.z = dot(n, matrixPalette3);
}

void main()
{
    vec4 position;
    vec3 normal;
    getPositionAndNormal(position, normal);
    vec4 ePosition = u_MVMatrix * position;
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
    {
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i].xyz - ePosition.xyz;
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
    {
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
    }
#endif
    v_normal = u_NormalMatrix * normal;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = u_PMatrix * ePosition;
}
)";

// Sums ambient and diffuse light, leaving alpha at 1 so that multiplying by it keeps the surface's
// alpha. Point and spot lights fall off as 1 minus the squared share of the range: with a range of
// 10, a distance of 5 gives 0.75 and 10 gives 0. Directions point away from the light, hence the
// minus signs. Spot lights also fade between their cone cosines; the outer must be the smaller, as
// smoothstep is undefined otherwise. With 0.5 and 0.866, an angle cosine of 0.707 gives about 0.6.
// Each piece ends its line with \n because preprocessor directives need lines of their own.
#define QX_LIGHTING_FRAGMENT_COMMON                                                                          \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                  \
    "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                       \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                   \
    "#endif\n"                                                                                               \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                        \
    "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n"                                           \
    "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n"                                   \
    "#endif\n"                                                                                               \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                         \
    "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n"                                             \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                                         \
    "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                    \
    "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                    \
    "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n"                                     \
    "#endif\n"                                                                                               \
    "uniform vec3 u_AmbientLightSourceColor;\n"                                                              \
    "#ifdef GL_ES\n"                                                                                         \
    "varying mediump vec2 TextureCoordOut;\n"                                                                \
    "#else\n"                                                                                                \
    "varying vec2 TextureCoordOut;\n"                                                                        \
    "#endif\n"                                                                                               \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                        \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                                     \
    "#endif\n"                                                                                               \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                         \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                       \
    "#endif\n"                                                                                               \
    "#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))\n"       \
    "varying vec3 v_normal;\n"                                                                               \
    "#endif\n"                                                                                               \
    "uniform vec4 u_color;\n"                                                                                \
    "\n"                                                                                                     \
    "vec3 computeLighting(vec3 normalVector, vec3 lightDirection, vec3 lightColor, float attenuation)\n"     \
    "{\n"                                                                                                    \
    "    float diffuse = max(dot(normalVector, lightDirection), 0.0);\n"                                     \
    "    return lightColor * diffuse * attenuation;\n"                                                       \
    "}\n"                                                                                                    \
    "\n"                                                                                                     \
    "vec4 lighting()\n"                                                                                      \
    "{\n"                                                                                                    \
    "    vec4 combinedColor = vec4(u_AmbientLightSourceColor, 1.0);\n"                                       \
    "#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))\n"       \
    "    vec3 normal = normalize(v_normal);\n"                                                               \
    "#endif\n"                                                                                               \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                  \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)\n"                                              \
    "    {\n"                                                                                                \
    "        vec3 lightDirection = normalize(u_DirLightSourceDirection[i] * 2.0);\n"                         \
    "        combinedColor.xyz += computeLighting(normal, -lightDirection, u_DirLightSourceColor[i], "       \
    "1.0);\n"                                                                                                \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                        \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)\n"                                                    \
    "    {\n"                                                                                                \
    "        vec3 ldir = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];\n"            \
    "        float attenuation = clamp(1.0 - dot(ldir, ldir), 0.0, 1.0);\n"                                  \
    "        combinedColor.xyz += computeLighting(normal, normalize(v_vertexToPointLightDirection[i]),\n"    \
    "                                             u_PointLightSourceColor[i], attenuation);\n"               \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                         \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)\n"                                                     \
    "    {\n"                                                                                                \
    "        vec3 ldir = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];\n"              \
    "        float attenuation = clamp(1.0 - dot(ldir, ldir), 0.0, 1.0);\n"                                  \
    "        vec3 vertexToSpotLightDirection = normalize(v_vertexToSpotLightDirection[i]);\n"                \
    "        vec3 spotLightDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);\n"                    \
    "        float spotCurrentAngleCos = dot(spotLightDirection, -vertexToSpotLightDirection);\n"            \
    "        attenuation = smoothstep(u_SpotLightSourceOuterAngleCos[i], "                                   \
    "u_SpotLightSourceInnerAngleCos[i],\n"                                                                   \
    "                                 spotCurrentAngleCos) * attenuation;\n"                                 \
    "        combinedColor.xyz += computeLighting(normal, vertexToSpotLightDirection,\n"                     \
    "                                             u_SpotLightSourceColor[i], attenuation);\n"                \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "    return combinedColor;\n"                                                                            \
    "}\n"

// Opens a conditional that the text using it must close with its own #else and #endif. The
// condition is the one under which the lighting text declares v_normal, and the two must stay
// alike.
#define QX_ANY_LIGHT                                                                                         \
    "#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))\n"

// Lights the uniform colour: (1, 0.5, 0, 0.5) under a light sum of (0.5, 0.5, 0.5, 1) gives (0.5,
// 0.25, 0, 0.5). When the three light counts are 0 it writes u_color as it is, so ambient light
// has no effect then. It fits both vertex shaders that pass normals, skinned or not.
const char* const colorNormalFrag3D =
    QX_LIGHTING_FRAGMENT_COMMON "\n"
                                "void main()\n"
                                "{\n" QX_ANY_LIGHT "    gl_FragColor = u_color * lighting();\n"
                                "#else\n"
                                "    gl_FragColor = u_color;\n"
                                "#endif\n"
                                "}\n";

// Adds the texel to the product, so the final alpha is the texel's times u_color's. With no lights
// compiled in, its result is the same as colorTextureFrag3D's. The shared macros are undefined
// right after it, so another lit shader built from them has to be placed before that point.
const char* const colorNormalTextureFrag3D = QX_LIGHTING_FRAGMENT_COMMON
    "\n"
    "void main()\n"
    "{\n" QX_ANY_LIGHT "    gl_FragColor = texture2D(u_Texture0, TextureCoordOut) * u_color * lighting();\n"
    "#else\n"
    "    gl_FragColor = texture2D(u_Texture0, TextureCoordOut) * u_color;\n"
    "#endif\n"
    "}\n";

#undef QX_ANY_LIGHT
#undef QX_LIGHTING_FRAGMENT_COMMON

} // namespace shaders
} // namespace engine
