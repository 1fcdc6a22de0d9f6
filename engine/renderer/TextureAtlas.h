#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vertex.h"

#include <GLES2/gl2.h>

#include <string>
#include <sys/types.h>

namespace engine
{

class Texture2D;

// A texture plus a growable array of quads in client memory, drawn with one glDrawElements. Every change
// marks the atlas dirty; the next draw uploads. Quads are stored as their owners computed them.
class TextureAtlas : public Ref
{
public:
    // 16-bit indices reach vertex 65,535: at most this many quads can be drawn from one atlas.
    static constexpr ssize_t kMaxDrawableQuads = 65536 / 4;

    // A new autoreleased atlas, or null.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas();
    ~TextureAtlas() override;

    // Retains the texture (null allowed) and allocates room for capacity quads.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // For writing through the pointer: marks the atlas dirty.
    V3F_C4B_T2F_Quad* getQuads()
    {
        _dirty = true;
        changed();
        return _quads;
    }
    // For reading only: changes nothing.
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    void setQuads(V3F_C4B_T2F_Quad* quads)
    {
        _quads = quads;
        changed();
    }
    bool isDirty() const { return _dirty; }
    // Changes with every change of the quads or their number (and with the texture), for those who keep
    // what they found of them; never repeated by another atlas.
    uint32_t getVersion() const { return _version; }
    // Whether every quad is opaque white, found again when the quads changed since the last draw.
    bool areQuadsWhite();
    // Whether every quad is at full alpha and covers only fully opaque texels of the atlas's texture: then
    // blending them changes nothing. Found again when the quads or the texture changed.
    bool areQuadsOpaque();
    // The box around every quad's corners in use (false without quads), found again when they changed.
    bool getQuadBounds(float low[3], float high[3]);
    void setDirty(bool dirty)
    {
        if (dirty)
        {
            changed();
        }
        _dirty = dirty;
    }

    // Index within the capacity; the count in use rises to index + 1 when lower.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Requires a free slot and index <= total quads.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Requires index < total quads.
    void removeQuadAtIndex(ssize_t index);
    void removeAllQuads()
    {
        _totalQuads = 0;
        changed();
    }
    // The caller has written the quads through getQuads.
    void increaseTotalQuadsWith(ssize_t amount)
    {
        _totalQuads += amount;
        changed();
    }
    bool resizeCapacity(ssize_t capacity);

    void drawQuads();
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);
    // Draws the quads that `indexCount` indices name, six per quad as the atlas's own (0 1 2, 3 2 1 from
    // the quad's first vertex), read from the GL element buffer `indexBuffer`; `indices` is the same list
    // in client memory, for the work counter.
    void drawIndexedQuads(GLuint indexBuffer, const GLushort* indices, ssize_t indexCount);

    // "<TextureAtlas | totalQuads = %d>"
    virtual std::string getDescription() const;

private:
    // A new version, from one count for all atlases.
    void changed();
    // Uploads the quads when dirty and draws `count` indices from `first` of the element buffer.
    void drawElements(GLuint indexBuffer, const GLushort* indices, ssize_t first, ssize_t count);
    void setupIndices();
    void setupVBOAndVAO();
    void setupVBO();
    void mapBuffers();
    void freeArrays();

    GLushort* _indices;
    GLuint _VAOname;
    GLuint _buffersVBO[2];
    bool _dirty;
    bool _whiteKnown = false;
    bool _white = false;
    bool _opaqueKnown = false;
    bool _opaque = false;
    uint32_t _opaqueVersion = 0;
    uint32_t _boundsVersion = 0;
    bool _boundsKnown = false;
    float _boundsLow[3] = {0, 0, 0};
    float _boundsHigh[3] = {0, 0, 0};
    uint32_t _version = 0;
    ssize_t _totalQuads;
    ssize_t _capacity;
    Texture2D* _texture;
    V3F_C4B_T2F_Quad* _quads;
    bool _usesVAO;
};

} // namespace engine
