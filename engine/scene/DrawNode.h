#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vertex.h"
#include "engine/renderer/ClipWindow.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

namespace engine
{

// Vector shapes kept as coloured triangles in client memory and drawn every frame it is visited, one draw
// call per kind of geometry (triangles, GL points, GL lines). Texture coordinates carry no texture: they
// place each vertex relative to the shape's edge, and the length-test program keeps a fragment only while
// their interpolated length is at most 1, which rounds dots and sharpens edges.
//
// Shapes stay until `clear`. A shape that cannot be stored (too many vertices, memory exhausted) is dropped
// with a log line; the shapes already stored stay.
class DrawNode : public Node
{
public:
    static DrawNode* create();

    ~DrawNode() override;

    bool init() override;

    // A filled disc of the radius around the centre (two triangles with corner texture coordinates).
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    // A fan from the first point (the polygon must be convex to fill correctly), with a border band of width
    // 2 * borderWidth centred on the outline when borderWidth > 0 and the border colour is not transparent.
    // Fewer than 3 points draw nothing.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // A band of half-width radius from `from` to `to` with round caps.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // GL points. Size and colour belong to the node: the last call sets them for every point.
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* positions, int count, float pointSize, const Color4F& color);
    // A GL line, two pixels wide.
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Forgets every shape; capacities and GL objects stay.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    void onDraw(const Mat4& transform, uint32_t flags);
    void describeTriangles(DrawFootprint& footprint);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);

    // Vertices stored and room for them, per buffer.
    int getTriangleVertexCount() const { return _triangles.count; }
    int getTriangleVertexCapacity() const { return _triangles.capacity; }
    int getPointCount() const { return _points.count; }
    int getPointCapacity() const { return _points.capacity; }
    int getLineVertexCount() const { return _lines.count; }
    int getLineVertexCapacity() const { return _lines.capacity; }
    // True while the client array has changes not yet sent to GL.
    bool isTriangleBufferDirty() const { return _triangles.dirty; }
    const TexturedVertex2D* getTriangleVertices() const { return _triangles.vertices; }

protected:
    DrawNode();

private:
    struct VertexBuffer
    {
        GLuint vao = 0;
        GLuint vbo = 0;
        int capacity = 0;
        int count = 0;
        TexturedVertex2D* vertices = nullptr;
        bool dirty = false;
        // Moves (to a value no buffer had before) whenever the vertices change: what a frame's description
        // keys on instead of hashing them all.
        uint64_t version = 0;
    };
    static void markChanged(VertexBuffer& buffer);

    // Room for n more vertices: grows by the larger of the capacity and n. False (nothing changed) when
    // the size is out of range or memory runs out.
    static bool ensureCapacity(VertexBuffer& buffer, int64_t n);
    static void setupBuffer(VertexBuffer& buffer, bool useVAO);
    static void setVertexPointers();
    // Uploads when dirty, then binds the buffer's vertex state for drawing.
    static void prepareBuffer(VertexBuffer& buffer, bool useVAO, uint32_t attribFlags);
    static void releaseBuffer(VertexBuffer& buffer, bool useVAO);
    static void countDraw(GLenum mode, const VertexBuffer& buffer, const GLushort* indices, GLint first,
                          GLsizei count);

    VertexBuffer _triangles;
    VertexBuffer _points;
    Color4F _pointColor = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    int _pointSize = 1;
    VertexBuffer _lines;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;

    // What the commands draw with; set by `draw`, read at render time.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    bool _usesVAO = false;
    bool _glReady = false;

    // Per-point outline scratch of drawPolygon, kept to spare an allocation per polygon.
    std::vector<Vec2> _extrude;

    // The triangles that can reach the viewport, found for the matrix and the triangles they were last drawn
    // with: a large node (a grid over a whole map) hands the driver only what it can see, which draws the
    // same pixels for much less vertex and set-up work. Up to 16-bit vertex numbers they go as one indexed
    // draw (the draw calls were most of a grid's cost), else as runs (first vertex, vertex count). In a frame
    // drawn in part each box draws the indexed ones that reach it.
    struct TriangleRun
    {
        GLint first;
        GLsizei count;
    };
    static constexpr int kMaxIndexedVertices = 65536;
    std::vector<TriangleRun> _visibleRuns;
    std::vector<GLushort> _visibleIndices;
    // Where each indexed triangle lands, and a box's share of the indices.
    std::vector<DeviceBox> _visibleBoxes;
    std::vector<GLushort> _boxIndices;
    // The visible indices in an element buffer, sent when they change; a box's share in one of its own.
    GLuint _indexBuffer = 0;
    size_t _indexCapacity = 0;
    bool _indexBufferCurrent = false;
    GLuint _boxIndexBuffer = 0;
    size_t _boxIndexCapacity = 0;
    Mat4 _visibleRunsMatrix;
    // The triangles' bounds, for the version they were found at.
    uint64_t _boundsVersion = 0;
    float _boundsLow[3] = {0, 0, 0};
    float _boundsHigh[3] = {0, 0, 0};
    int _visibleRunsVertices = -1;
    void findVisibleRuns(const Mat4& modelViewProjection);
    // The visible indices, or in a frame drawn in part those that reach the box being drawn in.
    const std::vector<GLushort>& indicesForBox(const class Renderer* renderer);
    // The index of a vertex equal to `vertex` among the corners of the triangle at previousFirst, else
    // vertex.
    int sharedCorner(int previousFirst, int vertex) const;
};

} // namespace engine
