#include "engine/renderer/Renderer.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/QuadIndices.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace engine
{

namespace
{

// Groups nest through their queues; a queue that (by a caller's fault) contains itself must not recurse
// without end.
constexpr int kMaxGroupDepth = 64;

bool lessOrder(const RenderCommand* a, const RenderCommand* b)
{
    return a->getGlobalOrder() < b->getGlobalOrder();
}

bool greaterOrder(const RenderCommand* a, const RenderCommand* b)
{
    return a->getGlobalOrder() > b->getGlobalOrder();
}

void setVertexPointers()
{
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

inline void transformPositions(V3F_C4B_T2F* vertices, int64_t count, const Mat4& m)
{
    const float* mm = m.m;
    for (int64_t i = 0; i < count; ++i)
    {
        Vec3& p = vertices[i].vertices;
        const float x = p.x;
        const float y = p.y;
        const float z = p.z;
        p.x = mm[0] * x + mm[4] * y + mm[8] * z + mm[12];
        p.y = mm[1] * x + mm[5] * y + mm[9] * z + mm[13];
        p.z = mm[2] * x + mm[6] * y + mm[10] * z + mm[14];
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// RenderQueue

void RenderQueue::push_back(RenderCommand* command)
{
    const float z = command->getGlobalOrder();
    if (z < 0.0f)
    {
        _commands[GLOBALZ_NEG].push_back(command);
    }
    else if (z > 0.0f)
    {
        _commands[GLOBALZ_POS].push_back(command);
    }
    else
    {
        _commands[GLOBALZ_ZERO].push_back(command);
    }
}

ssize_t RenderQueue::size() const
{
    ssize_t total = 0;
    for (const auto& bucket : _commands)
    {
        total += static_cast<ssize_t>(bucket.size());
    }
    return total;
}

void RenderQueue::sort()
{
    std::sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), lessOrder);
    std::sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), lessOrder);
}

void RenderQueue::clear()
{
    for (auto& bucket : _commands)
    {
        bucket.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Renderer

Renderer::Renderer()
    : _lastMaterialID(0), _verts{}, _indices{}, _buffersVAO(0), _buffersVBO{0, 0}, _filledVertex(0),
      _filledIndex(0), _quadVerts{}, _quadIndices{}, _quadVAO(0), _quadbuffersVBO{0, 0}, _numberQuads(0),
      _glViewAssigned(false), _usesVAO(false), _drawnBatches(0), _drawnVertices(0), _isRendering(false),
      _groupCommandManager(nullptr)
{
    _groupCommandManager = new (std::nothrow) GroupCommandManager();
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _batchedCommands.reserve(BATCH_QUADCOMMAND_RESEVER_SIZE);
    _batchQuadCommands.reserve(BATCH_QUADCOMMAND_RESEVER_SIZE);
    _transparentCommands.reserve(BATCH_QUADCOMMAND_RESEVER_SIZE);
}

Renderer::~Renderer()
{
    _renderGroups.clear();
    if (_groupCommandManager != nullptr)
    {
        _groupCommandManager->release();
    }
    if (_glViewAssigned)
    {
        glDeleteBuffers(2, _buffersVBO);
        glDeleteBuffers(2, _quadbuffersVBO);
        if (_usesVAO)
        {
            glext::deleteVertexArrays(1, &_buffersVAO);
            glext::deleteVertexArrays(1, &_quadVAO);
            GL::bindVAO(0);
        }
    }
}

void Renderer::initGLView()
{
    // The buffers live as long as the renderer; a second view must not leak a second set.
    if (_glViewAssigned)
    {
        return;
    }
    fillQuadIndices(_quadIndices, MAX_QUADS_PER_BATCH);
    if (!glext::isLoaded())
    {
        glext::load();
    }
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer()
{
    _usesVAO = glext::useVertexArrayObjects();
    if (_usesVAO)
    {
        setupVBOAndVAO();
    }
    else
    {
        setupVBO();
    }
}

void Renderer::setupVBOAndVAO()
{
    struct Arrays
    {
        GLuint* vao;
        GLuint* vbo;
        const void* vertices;
        const void* indices;
    };
    const Arrays arrays[2] = {{&_buffersVAO, _buffersVBO, _verts, _indices},
                              {&_quadVAO, _quadbuffersVBO, _quadVerts, _quadIndices}};
    for (const Arrays& a : arrays)
    {
        glext::genVertexArrays(1, a.vao);
        GL::bindVAO(*a.vao);
        glGenBuffers(2, a.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, a.vbo[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F) * VBO_SIZE, a.vertices, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, a.vbo[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * INDEX_VBO_SIZE, a.indices, GL_STATIC_DRAW);
        GL::bindVAO(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void Renderer::setupVBO()
{
    glGenBuffers(2, _buffersVBO);
    glGenBuffers(2, _quadbuffersVBO);
    mapBuffers();
}

void Renderer::mapBuffers()
{
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F) * VBO_SIZE, _verts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F) * VBO_SIZE, _quadVerts, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * INDEX_VBO_SIZE, _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * INDEX_VBO_SIZE, _quadIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::addCommand(RenderCommand* command)
{
    addCommand(command, _commandGroupStack.back());
}

void Renderer::addCommand(RenderCommand* command, int renderQueue)
{
    if (command == nullptr)
    {
        return;
    }
    if (command->isTransparent())
    {
        _transparentCommands.push_back(command);
        return;
    }
    if (renderQueue < 0 || renderQueue >= static_cast<int>(_renderGroups.size()))
    {
        log("Renderer: render queue %d does not exist; command dropped", renderQueue);
        return;
    }
    _renderGroups[static_cast<size_t>(renderQueue)].push_back(command);
}

void Renderer::pushGroup(int renderQueueID)
{
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup()
{
    // The main queue at the bottom stays.
    if (_commandGroupStack.size() > 1)
    {
        _commandGroupStack.pop_back();
    }
}

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render()
{
    _isRendering = true;
    if (_glViewAssigned)
    {
        for (RenderQueue& queue : _renderGroups)
        {
            queue.sort();
        }
        visitRenderQueue(0, 0);
        flush();

        if (!_transparentCommands.empty())
        {
            std::sort(_transparentCommands.begin(), _transparentCommands.end(), greaterOrder);
            glEnable(GL_DEPTH_TEST);
            visitTransparentRenderQueue(_transparentCommands);
            glDisable(GL_DEPTH_TEST);
        }
    }
    clean();
    _isRendering = false;
}

void Renderer::clean()
{
    for (RenderQueue& queue : _renderGroups)
    {
        queue.clear();
    }
    _batchedCommands.clear();
    _batchQuadCommands.clear();
    _transparentCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialID = 0;
}

void Renderer::processQuadCommand(QuadCommand* command)
{
    if (_filledIndex > 0)
    {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
    const int64_t total = command->getQuadCount();
    if (total <= 0 || command->getQuads() == nullptr)
    {
        return;
    }
    // A command larger than one batch is drawn in batch-sized parts; any other starts a new batch when it
    // would overflow the current one.
    int64_t first = 0;
    while (first < total)
    {
        const int64_t rest = total - first;
        if (_numberQuads > 0 && _numberQuads + rest > MAX_QUADS_PER_BATCH)
        {
            drawBatchedQuads();
        }
        const int count = static_cast<int>(std::min<int64_t>(rest, MAX_QUADS_PER_BATCH - _numberQuads));
        _batchQuadCommands.push_back({command, count});
        fillQuads(command, first, count);
        first += count;
    }
}

bool Renderer::processTrianglesCommand(TrianglesCommand* command)
{
    const int64_t vertexCount = command->getVertexCount();
    const int64_t indexCount = command->getIndexCount();
    if (vertexCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE)
    {
        log("Renderer: triangles command of %lld vertices and %lld indices exceeds one batch; not drawn",
            static_cast<long long>(vertexCount), static_cast<long long>(indexCount));
        return false;
    }
    if (vertexCount <= 0 || indexCount <= 0 || command->getVertices() == nullptr ||
        command->getIndices() == nullptr)
    {
        return false;
    }
    if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE)
    {
        drawBatchedTriangles();
    }
    _batchedCommands.push_back(command);
    fillVerticesAndIndices(command);
    return true;
}

void Renderer::visitGroup(RenderCommand* command, int depth)
{
    const int queueID = static_cast<GroupCommand*>(command)->getRenderQueueID();
    if (queueID <= 0 || queueID >= static_cast<int>(_renderGroups.size()) || depth >= kMaxGroupDepth)
    {
        log("Renderer: group command with render queue %d skipped", queueID);
        return;
    }
    visitRenderQueue(queueID, depth + 1);
}

void Renderer::visitRenderQueue(int queueID, int depth)
{
    for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group)
    {
        const auto bucket = static_cast<RenderQueue::QueueGroup>(group);
        // Looked up afresh each step: a custom command may queue commands or create queues while this runs.
        for (size_t i = 0; i < _renderGroups[static_cast<size_t>(queueID)].getSubQueue(bucket).size(); ++i)
        {
            RenderCommand* command = _renderGroups[static_cast<size_t>(queueID)].getSubQueue(bucket)[i];
            switch (command->getType())
            {
            case RenderCommand::Type::QUAD_COMMAND:
                processQuadCommand(static_cast<QuadCommand*>(command));
                break;
            case RenderCommand::Type::CUSTOM_COMMAND:
                flush();
                static_cast<CustomCommand*>(command)->execute();
                break;
            case RenderCommand::Type::BATCH_COMMAND:
                flush();
                static_cast<BatchCommand*>(command)->execute();
                break;
            case RenderCommand::Type::PRIMITIVE_COMMAND:
                flush();
                static_cast<PrimitiveCommand*>(command)->execute();
                break;
            case RenderCommand::Type::GROUP_COMMAND:
                flush();
                visitGroup(command, depth);
                break;
            case RenderCommand::Type::MESH_COMMAND:
                flush();
                i = drawMeshRun(queueID, bucket, i);
                break;
            case RenderCommand::Type::TRIANGLES_COMMAND:
                if (_numberQuads > 0)
                {
                    drawBatchedQuads();
                    _lastMaterialID = 0;
                }
                processTrianglesCommand(static_cast<TrianglesCommand*>(command));
                break;
            default:
                break;
            }
        }
    }
}

size_t Renderer::drawMeshRun(int queueID, int bucket, size_t first)
{
    const auto group = static_cast<RenderQueue::QueueGroup>(bucket);
    const std::vector<RenderCommand*>& commands =
        _renderGroups[static_cast<size_t>(queueID)].getSubQueue(group);
    size_t last = first;
    while (last + 1 < commands.size() && commands[last + 1]->getType() == RenderCommand::Type::MESH_COMMAND)
    {
        ++last;
    }
    if (last == first)
    {
        static_cast<MeshCommand*>(commands[first])->execute();
        return first;
    }
    // Cull and depth state stay set across the run and are undone once, by the last command.
    for (size_t i = first; i <= last; ++i)
    {
        auto* mesh = static_cast<MeshCommand*>(commands[i]);
        mesh->preBatchDraw();
        mesh->batchDraw();
    }
    static_cast<MeshCommand*>(commands[last])->postBatchDraw();
    return last;
}

void Renderer::visitTransparentRenderQueue(const std::vector<RenderCommand*>& queue)
{
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    for (size_t i = 0; i < queue.size(); ++i)
    {
        RenderCommand* command = queue[i];
        switch (command->getType())
        {
        case RenderCommand::Type::QUAD_COMMAND:
            processQuadCommand(static_cast<QuadCommand*>(command));
            drawBatchedQuads();
            break;
        case RenderCommand::Type::CUSTOM_COMMAND:
            static_cast<CustomCommand*>(command)->execute();
            // The function may have changed any GL state: the next quad must set its material again.
            _lastMaterialID = 0;
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            static_cast<BatchCommand*>(command)->execute();
            _lastMaterialID = 0;
            break;
        case RenderCommand::Type::PRIMITIVE_COMMAND:
            static_cast<PrimitiveCommand*>(command)->execute();
            _lastMaterialID = 0;
            break;
        case RenderCommand::Type::MESH_COMMAND:
            static_cast<MeshCommand*>(command)->execute();
            _lastMaterialID = 0;
            break;
        case RenderCommand::Type::GROUP_COMMAND:
            visitGroup(command, 0);
            flush();
            break;
        case RenderCommand::Type::TRIANGLES_COMMAND:
            if (processTrianglesCommand(static_cast<TrianglesCommand*>(command)))
            {
                drawBatchedTriangles();
            }
            break;
        default:
            break;
        }
    }
}

void Renderer::fillQuads(QuadCommand* command, int64_t firstQuad, int quadCount)
{
    // One pass: each vertex is copied with its position already transformed.
    auto* destination = reinterpret_cast<V3F_C4B_T2F_Quad*>(&_quadVerts[_numberQuads * 4]);
    const V3F_C4B_T2F_Quad* source = command->getQuads() + firstQuad;
    const float* m = command->getModelView().m;
    auto copy = [m](const V3F_C4B_T2F& in, V3F_C4B_T2F& out)
    {
        const float x = in.vertices.x;
        const float y = in.vertices.y;
        const float z = in.vertices.z;
        out.vertices.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        out.vertices.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        out.vertices.z = m[2] * x + m[6] * y + m[10] * z + m[14];
        out.colors = in.colors;
        out.texCoords = in.texCoords;
    };
    const bool planar =
        m[2] == 0.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f && m[10] == 1.0f && m[14] == 0.0f;
    if (planar)
    {
        // A plane transform (every 2D node's) leaves z as it is and takes nothing from it. The factors are
        // read once: the stores below could otherwise alias them.
        const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
        const auto* in = reinterpret_cast<const V3F_C4B_T2F*>(source);
        auto* out = reinterpret_cast<V3F_C4B_T2F*>(destination);
        for (int v = 0; v < quadCount * 4; ++v)
        {
            const float x = in[v].vertices.x;
            const float y = in[v].vertices.y;
            out[v].vertices.x = a * x + c * y + tx;
            out[v].vertices.y = b * x + d * y + ty;
            out[v].vertices.z = in[v].vertices.z;
            out[v].colors = in[v].colors;
            out[v].texCoords = in[v].texCoords;
        }
    }
    else
    {
        for (int q = 0; q < quadCount; ++q)
        {
            copy(source[q].tl, destination[q].tl);
            copy(source[q].bl, destination[q].bl);
            copy(source[q].tr, destination[q].tr);
            copy(source[q].br, destination[q].br);
        }
    }
    _numberQuads += quadCount;
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command)
{
    const int64_t vertexCount = command->getVertexCount();
    const int64_t indexCount = command->getIndexCount();
    V3F_C4B_T2F* destination = &_verts[_filledVertex];
    std::memcpy(destination, command->getVertices(), sizeof(V3F_C4B_T2F) * static_cast<size_t>(vertexCount));
    transformPositions(destination, vertexCount, command->getModelView());

    const unsigned short* indices = command->getIndices();
    for (int64_t i = 0; i < indexCount; ++i)
    {
        _indices[_filledIndex + i] = static_cast<GLushort>(_filledVertex + indices[i]);
    }
    _filledVertex += static_cast<int>(vertexCount);
    _filledIndex += static_cast<int>(indexCount);
}

void Renderer::uploadVertices(GLuint vbo, const void* data, GLsizeiptr bytes)
{
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (_usesVAO && glext::hasMapBuffer())
    {
        // Orphan the old storage so that the driver need not wait for draws still reading it.
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        void* mapped = glext::mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (mapped != nullptr)
        {
            std::memcpy(mapped, data, static_cast<size_t>(bytes));
            glext::unmapBuffer(GL_ARRAY_BUFFER);
            return;
        }
    }
    glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_DYNAMIC_DRAW);
}

void Renderer::drawBatchedQuads()
{
    if (_numberQuads <= 0 || _batchQuadCommands.empty())
    {
        return;
    }

    if (_usesVAO)
    {
        GL::bindVAO(_quadVAO);
        uploadVertices(_quadbuffersVBO[0], _quadVerts,
                       static_cast<GLsizeiptr>(sizeof(_quadVerts[0]) * 4 * _numberQuads));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    else
    {
        uploadVertices(_quadbuffersVBO[0], _quadVerts,
                       static_cast<GLsizeiptr>(sizeof(_quadVerts[0]) * 4 * _numberQuads));
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexPointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);

    int pending = 0;
    int start = 0;
    for (const QuadBatchEntry& entry : _batchQuadCommands)
    {
        const uint32_t material = entry.command->getMaterialID();
        if (material != _lastMaterialID || material == 0)
        {
            if (pending > 0)
            {
                drawIndexRun(start, pending);
                start += pending;
                pending = 0;
            }
            entry.command->useMaterial();
            _lastMaterialID = material;
        }
        pending += entry.quadCount * 6;
    }
    if (pending > 0)
    {
        drawIndexRun(start, pending);
    }

    unbindBatchBuffers();
    _batchQuadCommands.clear();
    _numberQuads = 0;
}

void Renderer::drawBatchedTriangles()
{
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedCommands.empty())
    {
        return;
    }

    if (_usesVAO)
    {
        GL::bindVAO(_buffersVAO);
        uploadVertices(_buffersVBO[0], _verts, static_cast<GLsizeiptr>(sizeof(_verts[0]) * _filledVertex));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    else
    {
        uploadVertices(_buffersVBO[0], _verts, static_cast<GLsizeiptr>(sizeof(_verts[0]) * _filledVertex));
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexPointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(_indices[0]) * _filledIndex),
                 _indices, GL_STATIC_DRAW);

    int pending = 0;
    int start = 0;
    for (TrianglesCommand* command : _batchedCommands)
    {
        const uint32_t material = command->getMaterialID();
        if (material != _lastMaterialID || material == 0)
        {
            if (pending > 0)
            {
                drawIndexRun(start, pending);
                start += pending;
                pending = 0;
            }
            command->useMaterial();
            _lastMaterialID = material;
        }
        pending += static_cast<int>(command->getIndexCount());
    }
    if (pending > 0)
    {
        drawIndexRun(start, pending);
    }

    unbindBatchBuffers();
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::drawIndexRun(int start, int count)
{
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                   reinterpret_cast<GLvoid*>(sizeof(GLushort) * static_cast<size_t>(start)));
    _drawnBatches++;
    _drawnVertices += count;
}

void Renderer::unbindBatchBuffers()
{
    if (_usesVAO)
    {
        GL::bindVAO(0);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void Renderer::flush()
{
    drawBatchedQuads();
    _lastMaterialID = 0;
    drawBatchedTriangles();
    _lastMaterialID = 0;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    if (scene != nullptr && scene->getDefaultCamera() != Camera::getVisitingCamera())
    {
        return true;
    }

    const Size& winSize = director->getWinSize();
    const float hw = winSize.width / 2.0f;
    const float hh = winSize.height / 2.0f;
    const float sx = size.width / 2.0f;
    const float sy = size.height / 2.0f;
    const float* m = transform.m;

    // The centre of the box, (sx, sy, 0), in window space; z adds nothing.
    const float centreX = m[0] * sx + m[4] * sy + m[12] - hw;
    const float centreY = m[1] * sx + m[5] * sy + m[13] - hh;

    const float wx = std::max(std::fabs(sx * m[0] + sy * m[4]), std::fabs(sx * m[0] - sy * m[4]));
    const float wy = std::max(std::fabs(sx * m[1] + sy * m[5]), std::fabs(sx * m[1] - sy * m[5]));
    return (std::fabs(centreX) - wx < hw) && (std::fabs(centreY) - wy < hh);
}

} // namespace engine
