/*
 * Collects filled shapes, points and lines in three growing vertex buffers and draws them with GL.
 * The shape methods append vertices and mark their buffer changed; the shapes stay from frame to
 * frame until clear(). draw() only stores the transform and queues a command for each buffer that
 * holds something, and the renderer later calls back into the onDraw methods, which upload a
 * changed buffer through prepareBuffer() and draw it. Triangles are first tested against the view
 * and, up to an index limit, against the renderer's box window, while points and lines are drawn
 * whole. init() has to succeed before any GL drawing, which _glReady records.
 */
#include "engine/scene/DrawNode.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/FrameDamage.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/VisibleQuads.h"
#include "engine/renderer/WorkCounter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace engine
{

namespace
{

// Capacities count vertices, not shapes: 512 vertices hold 170 whole triangles, and 256 hold 128
// lines.
constexpr int kTriangleStartCapacity = 512;
constexpr int kPointStartCapacity = 64;
constexpr int kLineStartCapacity = 256;
constexpr GLsizei kStride = sizeof(TexturedVertex2D);

// A program of the cache; the key strings are made once, so lookups during a frame allocate nothing.
GLProgram* cachedProgram(const std::string& key)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    return cache != nullptr ? cache->getGLProgram(key) : nullptr;
}

// Turns a vector by a quarter counterclockwise, so (1, 0) becomes (0, 1). The length stays the
// same, so a unit edge direction gives a unit normal.
inline Vec2 perp(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

inline TexturedVertex2D vertex(const Vec2& position, const Color4B& color, const Vec2& texCoord)
{
    return TexturedVertex2D{position, color, Tex2F(texCoord.x, texCoord.y)};
}

} // namespace

DrawNode::DrawNode()
{
    // Bound once for the node's life: queuing the commands each frame allocates nothing.
    _customCommand.func = [this]() { onDraw(_drawTransform, _drawFlags); };
    // The stored transform is read when the command runs, not when it is bound, so each call uses
    // the values of the latest draw().
    _customCommandGLPoint.func = [this]() { onDrawGLPoint(_drawTransform, _drawFlags); };
    _customCommandGLLine.func = [this]() { onDrawGLLine(_drawTransform, _drawFlags); };
    _customCommand.describe = [this](DrawFootprint& footprint) { describeTriangles(footprint); };
}

void DrawNode::markChanged(VertexBuffer& buffer)
{
    // One counter serves the buffers of all draw nodes, so no two changes share a version, and
    // equal versions mean equal content. Zero is never handed out.
    static uint64_t lastVersion = 0;
    buffer.dirty = true;
    buffer.version = ++lastVersion;
}

void DrawNode::describeTriangles(DrawFootprint& footprint)
{
    GLProgram* program = getGLProgram();
    // This repeats the conditions under which onDraw() draws nothing, and it also guards the read
    // of the first vertex below.
    if (program == nullptr || !_glReady || _triangles.count <= 0)
    {
        return;
    }
    if (!footprint.mixDrawing(*program, _blendFunc, _drawTransform))
    {
        return;
    }
    footprint.mixValue(_triangles.version);
    // The box is found again only when the vertices have changed. It is kept in the node's own
    // space, so moving the node needs no new walk: the points (0, 0), (10, 0) and (10, 5) give low
    // (0, 0) and high (10, 5), and the transform is handed over separately.
    if (_boundsVersion != _triangles.version)
    {
        _boundsVersion = _triangles.version;
        const auto count = static_cast<size_t>(_triangles.count);
        float* low = _boundsLow;
        float* high = _boundsHigh;
        low[0] = high[0] = _triangles.vertices[0].vertices.x;
        low[1] = high[1] = _triangles.vertices[0].vertices.y;
        for (size_t i = 1; i < count; ++i)
        {
            const Vec2& p = _triangles.vertices[i].vertices;
            low[0] = std::min(low[0], p.x);
            low[1] = std::min(low[1], p.y);
            high[0] = std::max(high[0], p.x);
            high[1] = std::max(high[1], p.y);
        }
    }
    footprint.addBox(_drawTransform, _boundsLow, _boundsHigh);
}

DrawNode::~DrawNode()
{
    // This also covers a node whose init() failed halfway: free() accepts null, and GL names that
    // are still 0 are left alone.
    releaseBuffer(_triangles, _usesVAO);
    releaseBuffer(_points, _usesVAO);
    releaseBuffer(_lines, _usesVAO);
    for (GLuint buffer : {_indexBuffer, _boxIndexBuffer})
    {
        if (buffer != 0)
        {
            glDeleteBuffers(1, &buffer);
        }
    }
    if (_usesVAO && _glReady)
    {
        GL::bindVAO(0);
    }
}

DrawNode* DrawNode::create()
{
    auto* node = new (std::nothrow) DrawNode();
    if (node != nullptr && node->init())
    {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool DrawNode::init()
{
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    // A false result makes create() delete the node and return null.
    if (state == nullptr)
    {
        log("DrawNode: the program \"%s\" is not available",
            GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
        return false;
    }
    setGLProgramState(state);

    // Memory is reserved before any GL object is made, because setupBuffer() uploads the whole
    // capacity from it.
    if (!ensureCapacity(_triangles, kTriangleStartCapacity) ||
        !ensureCapacity(_points, kPointStartCapacity) || !ensureCapacity(_lines, kLineStartCapacity))
    {
        log("DrawNode: out of memory for the vertex buffers");
        return false;
    }

    _usesVAO = glext::useVertexArrayObjects();
    setupBuffer(_triangles, _usesVAO);
    setupBuffer(_lines, _usesVAO);
    setupBuffer(_points, _usesVAO);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO)
    {
        GL::bindVAO(0);
    }
    // Set last, so the onDraw methods and describeTriangles() stay idle until all the buffers
    // exist.
    _glReady = true;

    markChanged(_triangles);
    markChanged(_points);
    markChanged(_lines);
    return true;
}

// Makes room for n more vertices after the current count. True means the caller may write that
// many; false leaves the buffer as it was, so callers give up the shape without touching the
// count.
bool DrawNode::ensureCapacity(VertexBuffer& buffer, int64_t n)
{
    if (n < 0)
    {
        return false;
    }
    // The sums are made in 64 bits, so a large request cannot overflow before it is compared with
    // the limit.
    const int64_t needed = static_cast<int64_t>(buffer.count) + n;
    if (needed <= buffer.capacity)
    {
        return true;
    }
    // Growing by at least the old capacity keeps repeated appends cheap, and growing by at least n
    // makes one step enough. With capacity 512 and count 510, a dot's 6 vertices need 516 and the
    // buffer grows to 1024; a request for 2000 grows it to 2512.
    const int64_t grown = static_cast<int64_t>(buffer.capacity) + std::max<int64_t>(buffer.capacity, n);
    // The GL upload takes the byte size as a signed value.
    constexpr int64_t kMaxVertices = INT_MAX / kStride;
    if (grown > kMaxVertices)
    {
        log("DrawNode: %lld vertices are more than a buffer can hold", static_cast<long long>(needed));
        return false;
    }
    const size_t bytes = static_cast<size_t>(grown) * sizeof(TexturedVertex2D);
    void* block = std::realloc(buffer.vertices, bytes);
    // A failed realloc leaves the old block valid and owned by the buffer, so its pointer is
    // replaced only after this test.
    if (block == nullptr)
    {
        log("DrawNode: out of memory growing a buffer to %lld vertices", static_cast<long long>(grown));
        return false;
    }
    buffer.vertices = static_cast<TexturedVertex2D*>(block);
    // The whole capacity is uploaded: keep the unused tail defined.
    std::memset(static_cast<void*>(buffer.vertices + buffer.capacity), 0,
                static_cast<size_t>(grown - buffer.capacity) * sizeof(TexturedVertex2D));
    buffer.capacity = static_cast<int>(grown);
    return true;
}

// The offsets refer to whichever buffer is bound to GL_ARRAY_BUFFER at the call, so the caller
// binds the right one first. Colours are stored as bytes and normalised, so 255 reaches the shader
// as 1.0.
void DrawNode::setVertexPointers()
{
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(TexturedVertex2D, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(TexturedVertex2D, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(TexturedVertex2D, texCoords)));
}

void DrawNode::setupBuffer(VertexBuffer& buffer, bool useVAO)
{
    if (useVAO)
    {
        // The array object is bound before the attribute calls below, as GL records those in
        // whichever one is current. It is still bound on return, and init() unbinds it.
        glext::genVertexArrays(1, &buffer.vao);
        GL::bindVAO(buffer.vao);
    }
    glGenBuffers(1, &buffer.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer.capacity) * kStride, buffer.vertices,
                 GL_STREAM_DRAW);
    if (useVAO)
    {
        // Recorded in the vertex array object only; without one the draw sets them through the state
        // cache, which must not be bypassed.
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexPointers();
    }
}

void DrawNode::releaseBuffer(VertexBuffer& buffer, bool useVAO)
{
    // Pointers and names are cleared once freed, so a second call finds nothing left to free.
    std::free(buffer.vertices);
    buffer.vertices = nullptr;
    if (buffer.vbo != 0)
    {
        glDeleteBuffers(1, &buffer.vbo);
        buffer.vbo = 0;
    }
    if (useVAO && buffer.vao != 0)
    {
        glext::deleteVertexArrays(1, &buffer.vao);
        buffer.vao = 0;
    }
}

// Uploads the buffer if it has changed and makes its attributes current for the draw call that
// follows. The array object or the buffer stays bound, and the caller unbinds both after drawing.
// attribFlags counts only without array objects, since those carry their own enabled attributes.
void DrawNode::prepareBuffer(VertexBuffer& buffer, bool useVAO, uint32_t attribFlags)
{
    if (buffer.dirty)
    {
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        // New data goes into the same buffer name, so the pointers recorded in the array object
        // remain valid.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer.capacity) * kStride, buffer.vertices,
                     GL_STREAM_DRAW);
        buffer.dirty = false;
    }
    if (useVAO)
    {
        GL::bindVAO(buffer.vao);
        return;
    }
    // Without array objects the attribute pointers are global GL state that other drawing changes,
    // so they are set again for every draw.
    GL::enableVertexAttribs(attribFlags);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    setVertexPointers();
}

// For an indexed draw, count is the number of indices, so a corner used by two triangles is
// counted twice. With null indices it is a plain run of vertices starting at first.
void DrawNode::countDraw(GLenum mode, const VertexBuffer& buffer, const GLushort* indices, GLint first,
                         GLsizei count)
{
    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
    if (WorkCounter::isCounting())
    {
        WorkCounter::countDraw(mode, {buffer.vertices, sizeof(TexturedVertex2D), 2}, indices, first, count,
                               WorkCounter::getDrawTransform());
    }
}

// Appends a square of two triangles around the centre: at (10, 10) with radius 5 it spans (5, 5)
// to (15, 15). The texture coordinate has length 1 where the circle touches the sides and about
// 1.41 at the corners, which is what the length test needs to round it.
void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color)
{
    if (!ensureCapacity(_triangles, 6))
    {
        return;
    }
    const Color4B c(color);
    const TexturedVertex2D a = vertex(Vec2(pos.x - radius, pos.y - radius), c, Vec2(-1.0f, -1.0f));
    const TexturedVertex2D b = vertex(Vec2(pos.x - radius, pos.y + radius), c, Vec2(-1.0f, 1.0f));
    const TexturedVertex2D cc = vertex(Vec2(pos.x + radius, pos.y + radius), c, Vec2(1.0f, 1.0f));
    const TexturedVertex2D d = vertex(Vec2(pos.x + radius, pos.y - radius), c, Vec2(1.0f, -1.0f));
    TexturedVertex2D* out = _triangles.vertices + _triangles.count;
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    // The second triangle repeats two corners byte for byte, so sharedCorner() can reuse them:
    // alone in the buffer, the dot gets the indices 0, 1, 2, 0, 2, 5.
    out[3] = a;
    out[4] = cc;
    out[5] = d;
    _triangles.count += 6;
    markChanged(_triangles);
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    if (verts == nullptr || count < 3)
    {
        log("DrawNode: a polygon needs at least 3 points (%d given)", verts == nullptr ? 0 : count);
        return;
    }
    // A border without width or with zero alpha adds no triangles, so the reserved size below
    // depends on this flag.
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    const int64_t n = count;
    // The fill takes n - 2 triangles and the border two for each edge. A bordered square needs 2 +
    // 8 = 10 triangles, or 30 vertices. This has to match what the loops below write.
    const int64_t triangles = outline ? 3 * n - 2 : n - 2;
    if (!ensureCapacity(_triangles, triangles * 3))
    {
        return;
    }

    TexturedVertex2D* out = _triangles.vertices + _triangles.count;
    const Color4B fill(fillColor);
    const Vec2 zero(0.0f, 0.0f);
    // The fill is a fan from the first point, which suits convex polygons. Its texture coordinates
    // are all zero, so their length is 0 all over the fill.
    for (int i = 0; i < count - 2; ++i)
    {
        *out++ = vertex(verts[0], fill, zero);
        *out++ = vertex(verts[i + 1], fill, zero);
        *out++ = vertex(verts[i + 2], fill, zero);
    }

    if (outline)
    {
        // Per point: the miter offset (pairs with the edge normals) and the normal of the edge leaving it.
        _extrude.resize(static_cast<size_t>(count) * 2);
        for (int i = 0; i < count; ++i)
        {
            // Adding count keeps the index from going negative: for i = 0 of 4 points the previous
            // one is 3.
            const Vec2& a = verts[(i - 1 + count) % count];
            const Vec2& b = verts[i];
            const Vec2& c = verts[(i + 1) % count];
            const Vec2 u = perp(b - a).getNormalized();
            const Vec2 v = perp(c - b).getNormalized();
            // Dividing the sum of both normals by this gives an offset that reaches exactly 1
            // along either normal, so the border keeps its width around corners. For the normals
            // (0, 1) and (-1, 0) the denominator is 1 and the offset (-1, 1).
            const float denominator = u.dot(v) + 1.0f;
            // An edge that turns straight back has no miter: fall back to the incoming edge's normal rather
            // than divide by zero.
            const Vec2 offset = denominator > 1e-6f ? (u + v) * (1.0f / denominator) : u;
            _extrude[static_cast<size_t>(i) * 2] = offset;
            _extrude[static_cast<size_t>(i) * 2 + 1] = v;
        }

        const Color4B border(borderColor);
        for (int i = 0; i < count; ++i)
        {
            const int j = (i + 1) % count;
            const Vec2& q = _extrude[static_cast<size_t>(i) * 2 + 1];
            const Vec2& o0 = _extrude[static_cast<size_t>(i) * 2];
            const Vec2& o1 = _extrude[static_cast<size_t>(j) * 2];
            // The band reaches borderWidth to either side of the edge, so a width of 2 gives a
            // band 4 wide. The normal serves as texture coordinate, negated on one side, so its
            // length is 1 at both rims and 0 on the edge itself.
            const Vec2 inner0 = verts[i] - o0 * borderWidth;
            const Vec2 inner1 = verts[j] - o1 * borderWidth;
            const Vec2 outer0 = verts[i] + o0 * borderWidth;
            const Vec2 outer1 = verts[j] + o1 * borderWidth;
            *out++ = vertex(inner0, border, -q);
            *out++ = vertex(inner1, border, -q);
            *out++ = vertex(outer1, border, q);
            *out++ = vertex(inner0, border, -q);
            *out++ = vertex(outer0, border, q);
            *out++ = vertex(outer1, border, q);
        }
    }

    // The count moves on only after all vertices are written, by the same amount that was
    // reserved.
    _triangles.count += static_cast<int>(triangles * 3);
    markChanged(_triangles);
}

// Appends a line with round ends as three quads of 6 vertices each. From (0, 0) to (10, 0) with
// radius 2, the quads meet at x = -2, 0, 10 and 12 and reach from y = -2 to 2.
void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    if (!ensureCapacity(_triangles, 18))
    {
        return;
    }
    Vec2 along = to - from;
    // A zero-length segment is a dot: any direction gives the same disc.
    along = along.lengthSquared() > 0.0f ? along.getNormalized() : Vec2(1.0f, 0.0f);
    const Vec2 t = along * radius;
    const Vec2 n = perp(along) * radius;
    const Color4B c(color);

    // Three quads: the cap behind `from`, the body, the cap beyond `to`. Across the band the coordinate
    // runs -1..1; along the caps it runs to +-1 at the ends, so the length test rounds them.
    const Vec2 points[4][2] = {
        {from - t - n, from - t + n},
        {from - n, from + n},
        {to - n, to + n},
        {to + t - n, to + t + n},
    };
    // The body has 0 at both ends, so only the distance across the band counts there and its sides
    // stay straight.
    const float alongCoord[4] = {-1.0f, 0.0f, 0.0f, 1.0f};
    TexturedVertex2D* out = _triangles.vertices + _triangles.count;
    for (int k = 0; k < 3; ++k)
    {
        // Each quad starts with the two corners the one before ended on, with equal coordinates,
        // so they can be shared when the triangles are indexed.
        const TexturedVertex2D a = vertex(points[k][0], c, Vec2(alongCoord[k], -1.0f));
        const TexturedVertex2D b = vertex(points[k][1], c, Vec2(alongCoord[k], 1.0f));
        const TexturedVertex2D d = vertex(points[k + 1][0], c, Vec2(alongCoord[k + 1], -1.0f));
        const TexturedVertex2D e = vertex(points[k + 1][1], c, Vec2(alongCoord[k + 1], 1.0f));
        *out++ = a;
        *out++ = b;
        *out++ = e;
        *out++ = a;
        *out++ = e;
        *out++ = d;
    }
    _triangles.count += 18;
    markChanged(_triangles);
}

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color)
{
    drawPoints(&position, 1, pointSize, color);
}

void DrawNode::drawPoints(const Vec2* positions, int count, float pointSize, const Color4F& color)
{
    // The capacity is tested last, so bad input never grows the buffer.
    if (positions == nullptr || count <= 0 || !ensureCapacity(_points, count))
    {
        return;
    }
    // Colour and size are kept once per node and sent as uniforms, so the latest call decides them
    // for all points collected so far.
    _pointColor = color;
    // Fractions are cut off, so 2.7 becomes 2. The finite test comes first because converting a
    // NaN to int is undefined; NaN and infinity give 1.
    _pointSize = std::isfinite(pointSize) ? static_cast<int>(std::clamp(pointSize, 1.0f, 1024.0f)) : 1;
    const Color4B c(color);
    TexturedVertex2D* out = _points.vertices + _points.count;
    for (int i = 0; i < count; ++i)
    {
        out[i] = vertex(positions[i], c, Vec2(0.0f, 0.0f));
    }
    _points.count += count;
    markChanged(_points);
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    if (!ensureCapacity(_lines, 2))
    {
        return;
    }
    const Color4B c(color);
    TexturedVertex2D* out = _lines.vertices + _lines.count;
    out[0] = vertex(origin, c, Vec2(0.0f, 0.0f));
    out[1] = vertex(destination, c, Vec2(0.0f, 0.0f));
    _lines.count += 2;
    markChanged(_lines);
}

// The memory and its capacity are kept for the next shapes. Marking the buffers changed gives them
// new versions, so the cached bounds are not taken for current.
void DrawNode::clear()
{
    _triangles.count = 0;
    markChanged(_triangles);
    _points.count = 0;
    markChanged(_points);
    _lines.count = 0;
    markChanged(_lines);
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (renderer == nullptr)
    {
        return;
    }
    // The commands run after this method has returned, so the transform is copied into the node
    // for them.
    _drawTransform = transform;
    _drawFlags = flags;
    if (_triangles.count > 0)
    {
        _customCommand.init(_globalZOrder);
        renderer->addCommand(&_customCommand);
    }
    if (_points.count > 0)
    {
        _customCommandGLPoint.init(_globalZOrder);
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_lines.count > 0)
    {
        _customCommandGLLine.init(_globalZOrder);
        renderer->addCommand(&_customCommandGLLine);
    }
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    if (program == nullptr || !_glReady)
    {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    Director* director = Director::getInstance();
    Mat4 modelViewProjection = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    modelViewProjection.multiply(transform);
    // This test has to come before prepareBuffer(), which clears the dirty flag. The matrix is
    // compared exactly, so movement of the node or a changed projection starts a new search, while
    // an unchanged node reuses the last result.
    if (_triangles.dirty || _triangles.count != _visibleRunsVertices ||
        !(modelViewProjection == _visibleRunsMatrix))
    {
        findVisibleRuns(modelViewProjection);
    }
    const std::vector<GLushort>& indices = indicesForBox(director->getRenderer());
    // Sent before the vertex array object is bound: the upload unbinds it.
    const bool whole = &indices == &_visibleIndices;
    if (!whole)
    {
        uploadIndices(_boxIndexBuffer, _boxIndexCapacity, indices);
    }
    else if (!_indexBufferCurrent)
    {
        uploadIndices(_indexBuffer, _indexCapacity, indices);
        _indexBufferCurrent = true;
    }
    prepareBuffer(_triangles, _usesVAO, GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    if (!indices.empty())
    {
        const auto count = static_cast<GLsizei>(indices.size());
        // The element buffer binding belongs to the bound array object, so it is made after
        // prepareBuffer() and taken back before the array object is left.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, whole ? _indexBuffer : _boxIndexBuffer);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        countDraw(GL_TRIANGLES, _triangles, indices.data(), 0, count);
    }
    // Runs exist only for nodes too large for indexing, so one call never draws the same triangle
    // both ways.
    for (const TriangleRun& run : _visibleRuns)
    {
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
        countDraw(GL_TRIANGLES, _triangles, nullptr, run.first, run.count);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO)
    {
        GL::bindVAO(0);
    }
}

// Picks the triangles to draw: the full list when the window covers everything or there is no
// renderer, otherwise only those whose box reaches the window. The result refers to a member of
// the node and holds until the lists are next rebuilt.
const std::vector<GLushort>& DrawNode::indicesForBox(const Renderer* renderer)
{
    if (renderer == nullptr || renderer->getScreenFrames().getBoxWindow().isWhole())
    {
        return _visibleIndices;
    }
    const ClipWindow& window = renderer->getScreenFrames().getBoxWindow();
    _boxIndices.clear();
    for (size_t t = 0; t < _visibleBoxes.size(); ++t)
    {
        if (window.reaches(_visibleBoxes[t]))
        {
            // Box t belongs to the indices from 3t to 3t + 2, so box 2 takes indices 6, 7 and 8.
            // Indices name vertices of the buffer, so a corner shared with a triangle that was
            // dropped still works.
            _boxIndices.insert(_boxIndices.end(), &_visibleIndices[t * 3], &_visibleIndices[t * 3] + 3);
        }
    }
    return _boxIndices;
}

// Sorts out which triangles can show under the given matrix, and stores matrix and vertex count so
// that onDraw() can tell when the answer is out of date. The result goes either to the index and
// box lists or to the runs.
void DrawNode::findVisibleRuns(const Mat4& modelViewProjection)
{
    _visibleRunsMatrix = modelViewProjection;
    _visibleRunsVertices = _triangles.count;
    _visibleRuns.clear();
    _visibleIndices.clear();
    _indexBufferCurrent = false;
    // Up to 16-bit indices the kept triangles go in one indexed draw, a corner shared with the triangle
    // before (a quad's two halves) shaded once; larger nodes draw their runs of kept triangles.
    const bool indexed = _triangles.count <= kMaxIndexedVertices;
    // A triangle is left out only when all three corners lie beyond one side of the clip volume, with room
    // to spare for the driver's own rounding; anything else is drawn as before.
    constexpr float kSpare = 1.001f;
    _visibleBoxes.clear();
    int previous = -1;
    for (int first = 0; first + 3 <= _triangles.count; first += 3)
    {
        ClipPoint<float> clip[3];
        int beyond[4] = {0, 0, 0, 0};
        bool behind = false;
        for (int corner = 0; corner < 3; ++corner)
        {
            const Vec2& p = _triangles.vertices[first + corner].vertices;
            const ClipPoint<float> c = modelViewProjection.toClip(p.x, p.y, 0.0f);
            clip[corner] = c;
            // Written as a negated test so that a NaN counts as behind too. A triangle with such a
            // corner is kept, because the side tests below hold only for positive w.
            behind = behind || !(c.w > 0.0f);
            // With w = 1 the limit is 1.001. Corners at x = 1.2, 1.5 and 3 are all past the right
            // side and the triangle is left out; corners at -2, 0 and 2 lie past different sides
            // or none, so it may cross the view and stays.
            const float edge = c.w * kSpare;
            beyond[0] += c.x > edge;
            beyond[1] += c.x < -edge;
            beyond[2] += c.y > edge;
            beyond[3] += c.y < -edge;
        }
        const bool hidden = !behind && (beyond[0] == 3 || beyond[1] == 3 || beyond[2] == 3 || beyond[3] == 3);
        if (hidden)
        {
            continue;
        }
        if (indexed)
        {
            for (int corner = 0; corner < 3; ++corner)
            {
                _visibleIndices.push_back(static_cast<GLushort>(sharedCorner(previous, first + corner)));
            }
            DeviceBox box;
            for (const ClipPoint<float>& corner : clip)
            {
                box.add(corner);
            }
            // One box is added for each kept triangle, in step with its three indices;
            // indicesForBox() relies on that pairing.
            _visibleBoxes.push_back(box);
            // Holds the last kept triangle, not the last one looked at, so a shared corner always
            // comes from a triangle in the full list.
            previous = first;
        }
        else if (!_visibleRuns.empty() && _visibleRuns.back().first + _visibleRuns.back().count == first)
        {
            _visibleRuns.back().count += 3;
        }
        else
        {
            _visibleRuns.push_back({first, 3});
        }
    }
}

// Returns the index of an equal corner in the previous kept triangle, or the vertex's own index if
// there is none. GL can reuse a shaded vertex only when the index repeats.
int DrawNode::sharedCorner(int previousFirst, int vertex) const
{
    if (previousFirst < 0)
    {
        return vertex;
    }
    const TexturedVertex2D& wanted = _triangles.vertices[vertex];
    for (int corner = 0; corner < 3; ++corner)
    {
        const TexturedVertex2D& candidate = _triangles.vertices[previousFirst + corner];
        // Position, colour and texture coordinate all have to match byte for byte. Equal values
        // with different bytes, such as 0 and -0, merely miss the sharing and still draw
        // correctly.
        if (std::memcmp(&candidate, &wanted, sizeof wanted) == 0)
        {
            return previousFirst + corner;
        }
    }
    return vertex;
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/)
{
    static const std::string kProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    static const std::string kColor("u_color");
    static const std::string kPointSize("u_pointSize");
    // Points and lines take fixed programs from the cache, so a program set on the node changes
    // the triangles only.
    GLProgram* program = cachedProgram(kProgram);
    if (program == nullptr || !_glReady)
    {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    const GLfloat color[4] = {_pointColor.r, _pointColor.g, _pointColor.b, _pointColor.a};
    program->setUniformLocationWith4fv(program->getUniformLocation(kColor), color, 1);
    program->setUniformLocationWith1f(program->getUniformLocation(kPointSize),
                                      static_cast<GLfloat>(_pointSize));
    // Texture coordinates are not enabled here when there are no array objects, as the points use
    // only the position and colour flags.
    prepareBuffer(_points, _usesVAO, GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glDrawArrays(GL_POINTS, 0, _points.count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO)
    {
        GL::bindVAO(0);
    }
    countDraw(GL_POINTS, _points, nullptr, 0, _points.count);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/)
{
    static const std::string kProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    GLProgram* program = cachedProgram(kProgram);
    if (program == nullptr || !_glReady)
    {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    prepareBuffer(_lines, _usesVAO, GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    // The width is the same for all lines; a line of chosen thickness is drawn with drawSegment()
    // instead.
    glLineWidth(2.0f);
    glDrawArrays(GL_LINES, 0, _lines.count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO)
    {
        GL::bindVAO(0);
    }
    countDraw(GL_LINES, _lines, nullptr, 0, _lines.count);
}

} // namespace engine
