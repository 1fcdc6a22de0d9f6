/*
 * Collects a frame's render commands in queues and turns them into few GL draws. render sorts the
 * queues, walks queue 0 and the queues that group commands name, and then draws the transparent
 * commands. Quad and triangles commands are transformed on the CPU into two vertex arrays, where
 * neighbours of one material merge into runs. Only one of the two batches is pending at a time,
 * and in the queues the other command types flush it first, so the drawing order holds. initGLView
 * must have made the buffers before anything is drawn, and clean empties queues and batches when
 * render ends.
 */
#include "engine/renderer/Renderer.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/GLDriver.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/QuadIndices.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/WorkCounter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine
{

namespace
{

// About a thousand sprites per slice: fewer flushes cost the driver's threads their head start, more
// cost its per-flush set-up (measured with Mesa's llvmpipe).
constexpr int kSoftwareFlushTriangles = 2048;

// Slices pay only where the rasterizer has threads of its own, drawing one slice while the next is set up.
// Without them (LP_NUM_THREADS=0, as the GL surfaces set it) every flush is one more pass over the frame's
// tiles on the drawing thread.
bool rasterizerHasThreads()
{
    // An unset variable leaves the number of threads to the driver, so only the exact text "0"
    // counts as none.
    const char* threads = std::getenv("LP_NUM_THREADS");
    return threads == nullptr || std::strcmp(threads, "0") != 0;
}

// Strict, as std::sort requires: of two commands with equal order neither comes before the other.
bool lessOrder(const RenderCommand* a, const RenderCommand* b)
{
    return a->getGlobalOrder() < b->getGlobalOrder();
}

bool greaterOrder(const RenderCommand* a, const RenderCommand* b)
{
    return a->getGlobalOrder() > b->getGlobalOrder();
}

// A transform of the plane: its z column is (0, 0, 1, 0) and it adds nothing to z, as every 2D node's
// does. Compared bit for bit; a matrix with a negative zero there takes the general path, which draws the
// same.
inline uint32_t bitsOf(float value)
{
    // Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline bool isPlaneTransform(const float* m)
{
    // One test for five entries: the OR is zero only if each of them is +0.0f. The bottom row (3,
    // 7, 11, 15) is not looked at, since neither path of fillQuads uses it.
    return (bitsOf(m[2]) | bitsOf(m[6]) | bitsOf(m[8]) | bitsOf(m[9]) | bitsOf(m[14])) == 0 &&
           bitsOf(m[10]) == bitsOf(1.0f);
}

inline void transformPositions(V3F_C4B_T2F* vertices, int64_t count, const Mat4& m)
{
    const float* mm = m.m;
    for (int64_t i = 0; i < count; ++i)
    {
        Vec3& p = vertices[i].vertices;
        // All three are read before the first write, because every output needs the untransformed
        // x, y and z. The matrix is stored by columns and w counts as 1, so entry 12 is added to x
        // as it stands.
        const float x = p.x;
        const float y = p.y;
        const float z = p.z;
        p.x = mm[0] * x + mm[4] * y + mm[8] * z + mm[12];
        p.y = mm[1] * x + mm[5] * y + mm[9] * z + mm[13];
        p.z = mm[2] * x + mm[6] * y + mm[10] * z + mm[14];
    }
}

// Only the running scene's default camera shows the window's rectangle; under any other everything may show.
bool cullsToWindow(bool sceneRuns, const Camera* windowCamera, const Camera* visitingCamera)
{
    // Without a running scene the answer is yes whichever camera visits.
    return !sceneRuns || windowCamera == visitingCamera;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// RenderQueue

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
    // Only these two buckets are sorted; the others keep the order in which commands were added.
    // std::sort promises nothing about the order of equal elements.
    std::sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), lessOrder);
    std::sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), lessOrder);
}

void RenderQueue::clear()
{
    // Drops the pointers only, as the nodes own the commands. The vectors keep their capacity, so
    // the next frame can fill them without allocating.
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
      _flushIndices(0), _indicesSinceFlush(0), _glViewAssigned(false), _usesVAO(false), _drawnBatches(0),
      _drawnVertices(0), _isRendering(false), _groupCommandManager(nullptr),
      _screenFrames(*this, INDEX_VBO_SIZE)
{
    _groupCommandManager = new (std::nothrow) GroupCommandManager();
    // Queue 0 is the main queue: the stack starts with its id and the next line creates it. render
    // starts its walk there, so it must exist from the beginning.
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _triangleRuns.reserve(BATCH_QUADCOMMAND_RESEVER_SIZE);
    _quadRuns.reserve(BATCH_QUADCOMMAND_RESEVER_SIZE);
    _transparentCommands.reserve(BATCH_QUADCOMMAND_RESEVER_SIZE);
}

Renderer::~Renderer()
{
    _renderGroups.clear();
    if (_groupCommandManager != nullptr)
    {
        _groupCommandManager->release();
    }
    if (_textureOnlyState != nullptr)
    {
        _textureOnlyState->release();
    }
    // The GL names exist only once initGLView has finished; before that there is nothing to
    // delete.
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
    // Must come before setupBuffer, which uploads these indices once. Later quad batches send
    // vertices only and rely on the pattern being there.
    fillQuadIndices(_quadIndices, MAX_QUADS_PER_BATCH);
    if (!glext::isLoaded())
    {
        glext::load();
    }
    setupBuffer();
    if (GL::isSoftwareRasterizer() && rasterizerHasThreads())
    {
        setFlushInterval(kSoftwareFlushTriangles);
    }
    // Set last: render, prepareDraw, prepareBoxClear and the destructor take it to mean that all
    // buffers exist.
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
        // The vertex buffer has to be bound before setTexturedVertexPointers, because each
        // attribute remembers the buffer bound at the moment its pointer is set.
        glBindBuffer(GL_ARRAY_BUFFER, a.vbo[0]);
        // Allocates the full batch size here; later batches only write into it with
        // glBufferSubData, which cannot enlarge a buffer.
        glBufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F) * VBO_SIZE, a.vertices, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setTexturedVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, a.vbo[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * INDEX_VBO_SIZE, a.indices, GL_STATIC_DRAW);
        // The index buffer binding belongs to the vertex array. The array is therefore unbound
        // first; the other way round, the next line would take the index buffer out of it.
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
    // No vertex array may be bound here, or the index buffer bindings below would be recorded in
    // it. Attribute pointers are not set either: on this path bindBatchVertices sets them for
    // every batch.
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

void Renderer::addCommand(RenderCommand* command, int renderQueue)
{
    if (command == nullptr)
    {
        return;
    }
    // Transparent commands share one list whatever queue was asked for, so the queue id is not
    // even checked for them.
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
    // The first call returns 1, as the constructor made queue 0. Growing the vector may move the
    // queues: ids stay valid, references to a queue do not.
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render()
{
    // While this is set, prepareDraw and prepareBoxClear do nothing. prepareDraw, for one, would
    // overwrite the first quad of a pending batch.
    _isRendering = true;
    for (RenderQueue& queue : _renderGroups)
    {
        queue.sort();
    }
    // In a screen frame: what is queued is described first, then drawn in the boxes that changed.
    _screenFrames.describeRender(!_transparentCommands.empty());
    if (_glViewAssigned)
    {
        _screenFrames.beginDrawing();
        // The frame's clear may have used a program of its own.
        _lastMaterialID = 0;
        drawQueues();
        _screenFrames.endDrawing();
    }
    // Runs without a GL view too: the queues hold pointers to commands owned by nodes, and these
    // must not be carried over into the next frame.
    clean();
    _isRendering = false;
}

void Renderer::drawQueues()
{
    // The flush interval is counted anew for each drawing of the queues.
    _indicesSinceFlush = 0;
    visitRenderQueue(0, 0);
    // The walk leaves its last batch pending; it has to be on screen before the depth test goes on
    // and the transparent commands follow.
    flush();
    if (!_transparentCommands.empty())
    {
        // Highest global order first: orders 1, 5 and 3 are drawn as 5, 3, 1.
        std::sort(_transparentCommands.begin(), _transparentCommands.end(), greaterOrder);
        GL::setDepthTest(true);
        visitTransparentRenderQueue(_transparentCommands);
        GL::setDepthTest(false);
    }
}

void Renderer::clearFramebuffer()
{
    // Depth and stencil only when the depth test first runs (as a rule never): they are another fill as
    // large as the colour's. Stencil goes with depth although every clipper resets its own bit before use:
    // a software rasterizer clears the packed depth-stencil words in one fill, but keeps the stencil byte of
    // each one by reading it back when only depth is cleared (almost half the clear's cost).
    GLbitfield buffers = GL_COLOR_BUFFER_BIT;
    if (GL::isDepthTesting())
    {
        buffers |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    else
    {
        GL::clearDepthBeforeItsTest();
    }
    glClear(buffers);
    WorkCounter::countClear(buffers);
}

void Renderer::clean()
{
    for (RenderQueue& queue : _renderGroups)
    {
        queue.clear();
    }
    // Each run points to a command of this frame, so runs go together with the queues, and the
    // fill counters return to zero with them.
    _triangleRuns.clear();
    _quadRuns.clear();
    _transparentCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialID = 0;
}

void Renderer::processQuadCommand(QuadCommand* command)
{
    // Pending triangles were queued earlier and must be drawn before these quads. Clearing the id
    // makes the quads set their material even if it equals the last one.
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
    if (_numberQuads + total > MAX_QUADS_PER_BATCH)
    {
        processQuadCommandInParts(command);
        return;
    }
    bool white = true;
    // Read before fillQuads moves _numberQuads on: boxesOfQuads needs the place where this
    // command's quads begin.
    const int first = _numberQuads;
    // May be fewer than total in a frame drawn in part, where quads outside the changed boxes are
    // dropped. Each kept quad accounts for six indices.
    const int kept = fillQuads(command, 0, static_cast<int>(total), white);
    if (kept > 0)
    {
        addToRuns(_quadRuns, command, kept * 6, white, boxesOfQuads(first, kept));
    }
}

void Renderer::processQuadCommandInParts(QuadCommand* command)
{
    // A command larger than one batch is drawn in batch-sized parts; any other starts a new batch when it
    // would overflow the current one.
    const int64_t total = command->getQuadCount();
    int64_t first = 0;
    while (first < total)
    {
        const int64_t rest = total - first;
        // With a batch of 100, 30 quads pending and a command of 250 that keeps all its quads, the
        // 30 are drawn first, then two parts of 100; the last 50 stay pending for the next command
        // to join. Once a full batch is drawn _numberQuads is 0, so count is at least 1 and the
        // loop moves on.
        if (_numberQuads > 0 && _numberQuads + rest > MAX_QUADS_PER_BATCH)
        {
            drawBatchedQuads();
        }
        const int count = static_cast<int>(std::min<int64_t>(rest, MAX_QUADS_PER_BATCH - _numberQuads));
        bool white = true;
        const int firstFilled = _numberQuads;
        const int kept = fillQuads(command, first, count, white);
        if (kept > 0)
        {
            addToRuns(_quadRuns, command, kept * 6, white, boxesOfQuads(firstFilled, kept));
        }
        // Advances by the quads read, not by those kept, or dropped quads would be read again.
        first += count;
    }
}

void Renderer::addToRuns(std::vector<MaterialRun>& runs, const MaterialCommand* command, int indexCount,
                         bool white, uint64_t boxes)
{
    const uint32_t material = command->getMaterialID();
    // Id 0 carries uniforms of its own, which the texture-only program would not have.
    const GLProgramState* state = command->getGLProgramState();
    // A run counts as white only if all its colour bits are set and its program has a texture-only
    // counterpart. drawRuns relies on this: for a white run _textureOnlyState is not null.
    white = white && material != 0 && state != nullptr && whiteRunState(state->getGLProgram()) != nullptr;
    // Only the last run is compared, since joining an earlier one would change the drawing order.
    // Two neighbouring one-quad sprites of the same material become one run of 12 indices; id 0
    // never merges.
    if (material != 0 && !runs.empty() && runs.back().materialID == material && runs.back().white == white)
    {
        runs.back().indexCount += indexCount;
        runs.back().boxes |= boxes;
        return;
    }
    // The first command stands for the whole run: drawRuns sets the material through it, so it
    // must stay alive until the batch is drawn.
    runs.push_back({command, material, indexCount, white, boxes});
}

bool Renderer::drawsWithSpriteProgram(const MaterialCommand* command)
{
    const GLProgramState* state = command->getGLProgramState();
    const GLProgram* program = state != nullptr ? state->getGLProgram() : nullptr;
    // The lookup of the sprite program comes with the first question about white runs. Whether the
    // texture-only one built does not matter here: either writes every pixel a quad covers.
    whiteRunState(program);
    // The null test matters: if the sprite program was not found, comparing two null pointers
    // would answer yes.
    return program != nullptr && program == _spriteProgram;
}

// Gives the program state that may replace the given program for white runs, or null if the run
// has to keep its own. Only the sprite program has such a replacement.
GLProgramState* Renderer::whiteRunState(const GLProgram* program)
{
    // The lookup runs on first use; as long as it finds neither program, each later call tries
    // again.
    if (_spriteProgram == nullptr && _textureOnlyState == nullptr)
    {
        GLProgramCache* programs = GLProgramCache::getInstance();
        _spriteProgram =
            programs->getBuiltInGLProgram(GLProgramCache::kShaderType_PositionTextureColor_noMVP);
        // Where the texture-only program does not build, white runs draw with the sprites' own.
        GLProgram* textureOnly =
            programs->getBuiltInGLProgram(GLProgramCache::kShaderType_PositionTexture_noMVP);
        _textureOnlyState = textureOnly != nullptr && textureOnly->isLinked()
                                ? GLProgramState::getOrCreateWithGLProgram(textureOnly)
                                : nullptr;
        if (_textureOnlyState != nullptr)
        {
            // The pointer is kept across frames, so it needs a reference of its own, which the
            // destructor gives back.
            _textureOnlyState->retain();
        }
    }
    return program != nullptr && program == _spriteProgram ? _textureOnlyState : nullptr;
}

DrawState Renderer::getDrawState(const DrawDescription& draw)
{
    DrawState state{draw.program, draw.opaque ? blendOfOpaqueDraw(draw.blend) : draw.blend, draw.texture};
    if (draw.white && draw.program != nullptr)
    {
        if (GLProgramState* runs = whiteRunState(draw.program))
        {
            state.program = runs->getGLProgram();
        }
        else if (GLProgram* batch = BatchCommand::whiteStandIn(draw.program))
        {
            state.program = batch;
        }
    }
    return state;
}

// Issues a real draw with this program, blend function and texture that covers no pixel. A driver
// that finishes its set-up for such a combination at the first draw does so here instead of within
// a frame.
void Renderer::prepareDraw(GLProgram* program, const BlendFunc& blend, Texture2D* texture)
{
    GLProgramState* state = program != nullptr ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    if (state == nullptr || _isRendering || !_glViewAssigned)
    {
        return;
    }
    GL::bindTexture2D(texture != nullptr ? texture->getName() : 0);
    GL::blendFunc(blend.src, blend.dst);
    state->apply(Mat4::IDENTITY);
    // Every corner at one point: a quad without area.
    std::fill(_quadVerts, _quadVerts + 4, V3F_C4B_T2F{});
    bindBatchVertices(_quadVAO, _quadbuffersVBO[0], _quadVerts,
                      static_cast<GLsizeiptr>(sizeof(_quadVerts[0]) * 4));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    // The six indices of quad 0 refer to just the four vertices uploaded above.
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    unbindBatchBuffers();
    // The GL state is no longer that of the last batch, so the next run has to set its material.
    _lastMaterialID = 0;
}

void Renderer::prepareBoxClear()
{
    if (_isRendering || !_glViewAssigned)
    {
        return;
    }
    _screenFrames.prepareBoxClear();
}

// Returns true once the command is in the batch, which the transparent pass takes as its sign to
// draw. Nothing is added for an empty or oversized command.
bool Renderer::processTrianglesCommand(TrianglesCommand* command)
{
    const int64_t vertexCount = command->getVertexCount();
    const int64_t indexCount = command->getIndexCount();
    // Such a command is not split as quads are: its indices may refer to any of its vertices, so
    // no cut by position would keep the triangles whole.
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
    // Either array can run out first, so both are checked. After the draw both counters are 0 and
    // the command fits, as its size was checked above.
    if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE)
    {
        drawBatchedTriangles();
    }
    const bool white = fillVerticesAndIndices(command);
    addToRuns(_triangleRuns, command, static_cast<int>(indexCount), white, _screenFrames.commandBoxes());
    return true;
}

void Renderer::visitGroup(RenderCommand* command, int depth)
{
    const int queueID = static_cast<GroupCommand*>(command)->getRenderQueueID();
    // Queue 0 is refused because the walk began there and would start over. The depth limit ends
    // the recursion when groups contain each other.
    if (queueID <= 0 || queueID >= static_cast<int>(_renderGroups.size()) || depth >= MAX_GROUP_DEPTH)
    {
        log("Renderer: group command with render queue %d skipped", queueID);
        return;
    }
    visitRenderQueue(queueID, depth + 1);
}

void Renderer::visitRenderQueue(int queueID, int depth)
{
    // The buckets are walked in the order of their enum values. The last batch stays pending on
    // return, so that later commands can still join it; drawQueues or the next command that
    // flushes draws it.
    for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group)
    {
        const auto bucket = static_cast<RenderQueue::QueueGroup>(group);
        // Looked up afresh each step: a custom command may queue commands or create queues while this runs.
        for (size_t i = 0; i < _renderGroups[static_cast<size_t>(queueID)].getSubQueue(bucket).size(); ++i)
        {
            RenderCommand* command = _renderGroups[static_cast<size_t>(queueID)].getSubQueue(bucket)[i];
            if (_screenFrames.leavesOut(*command))
            {
                continue;
            }
            switch (command->getType())
            {
            case RenderCommand::Type::QUAD_COMMAND:
                processQuadCommand(static_cast<QuadCommand*>(command));
                break;
            case RenderCommand::Type::CUSTOM_COMMAND:
                // Pending quads or triangles were queued before this command and must be drawn
                // before it. The flush also clears the material id, as the function may change any
                // GL state.
                flush();
                _screenFrames.forEachBox([command] { static_cast<CustomCommand*>(command)->execute(); });
                break;
            case RenderCommand::Type::BATCH_COMMAND:
                flush();
                _screenFrames.forEachBox([command] { static_cast<BatchCommand*>(command)->execute(); });
                break;
            case RenderCommand::Type::PRIMITIVE_COMMAND:
                flush();
                _screenFrames.forEachBox([command] { static_cast<PrimitiveCommand*>(command)->execute(); });
                break;
            case RenderCommand::Type::GROUP_COMMAND:
                flush();
                // No flush follows: a quad queued after the group may join the last batch that the
                // group left.
                visitGroup(command, depth);
                break;
            case RenderCommand::Type::MESH_COMMAND:
            {
                flush();
                // Starts at i, so that the loop goes on to the next command even if the function
                // below is not called for any box.
                size_t last = i;
                _screenFrames.forEachBox([&] { last = drawMeshRun(queueID, bucket, i); });
                // Skips the meshes already drawn: for a run at positions 4, 5 and 6 the loop goes
                // on at 7.
                i = last;
                break;
            }
            case RenderCommand::Type::TRIANGLES_COMMAND:
                // The counterpart of the check in processQuadCommand: quads queued earlier are
                // drawn before triangles are collected.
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
        // Stops at the last neighbour of the same type, so the run never crosses a command of
        // another kind and the order holds.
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

// Quad and triangles commands are drawn as soon as they are filled. Nothing is pending when a
// command of another type comes up, which is why those cases execute without a flush.
void Renderer::visitTransparentRenderQueue(const std::vector<RenderCommand*>& queue)
{
    _triangleRuns.clear();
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
        // The group's queue is walked with batching, so whatever it leaves pending is drawn here,
        // before the next transparent command.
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

int Renderer::fillQuads(const QuadCommand* command, int64_t firstQuad, int quadCount, bool& white)
{
    // One pass: each vertex is copied with its position already transformed; in a frame drawn in part, a
    // quad that reaches none of the command's boxes is taken back, and each kept one notes the boxes it
    // reaches.
    auto* out = reinterpret_cast<V3F_C4B_T2F_Quad*>(&_quadVerts[_numberQuads * 4]);
    const V3F_C4B_T2F_Quad* in = command->getQuads() + firstQuad;
    const float* m = command->getModelView().m;
    const bool culls = _screenFrames.inBoxes();
    // Runs parallel to the quads in _quadVerts: entry q holds the boxes that quad q reaches. It is
    // written only in a frame drawn in boxes.
    uint64_t* boxes = &_quadBoxes[static_cast<size_t>(_numberQuads)];
    int kept = 0;
    // Starts with all bits set and is ANDed with every quad's colours, so it stays that way only
    // if no vertex has a colour bit missing.
    uint32_t colours = ~0u;
    const auto copyAll = [&](auto place)
    {
        for (int q = 0; q < quadCount; ++q)
        {
            // The slot moves on only when a quad is kept; a dropped one is overwritten by the
            // next. If quads 1 and 3 of five reach no box, quads 0, 2 and 4 end up in slots 0, 1
            // and 2.
            V3F_C4B_T2F_Quad& to = out[kept];
            place(in[q].tl, to.tl);
            place(in[q].bl, to.bl);
            place(in[q].tr, to.tr);
            place(in[q].br, to.br);
            colours &= colourBits(in[q]);
            if (!culls)
            {
                ++kept;
                continue;
            }
            boxes[kept] = _screenFrames.boxesReached(to);
            kept += boxes[kept] != 0;
        }
    };
    if (isPlaneTransform(m))
    {
        // A plane transform (every 2D node's) leaves z as it is and takes nothing from it. The factors are
        // read once: the stores below could otherwise alias them.
        const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
        copyAll(
            [=](const V3F_C4B_T2F& from, V3F_C4B_T2F& to)
            {
                const float x = from.vertices.x;
                const float y = from.vertices.y;
                // Copies colour, texture coordinates and z in one go; only x and y are then
                // replaced.
                to = from;
                to.vertices.x = a * x + c * y + tx;
                to.vertices.y = b * x + d * y + ty;
            });
    }
    else
    {
        copyAll(
            [m](const V3F_C4B_T2F& from, V3F_C4B_T2F& to)
            {
                const float x = from.vertices.x;
                const float y = from.vertices.y;
                const float z = from.vertices.z;
                to.vertices.x = m[0] * x + m[4] * y + m[8] * z + m[12];
                to.vertices.y = m[1] * x + m[5] * y + m[9] * z + m[13];
                to.vertices.z = m[2] * x + m[6] * y + m[10] * z + m[14];
                to.colors = from.colors;
                to.texCoords = from.texCoords;
            });
    }
    _numberQuads += kept;
    white = colours == ~0u;
    return kept;
}

bool Renderer::fillVerticesAndIndices(const TrianglesCommand* command)
{
    const int64_t vertexCount = command->getVertexCount();
    const int64_t indexCount = command->getIndexCount();
    // Appends behind the vertices already pending; the caller has made sure there is room. The
    // copy is transformed, so the command's own vertices stay as they are.
    V3F_C4B_T2F* destination = &_verts[_filledVertex];
    std::memcpy(destination, command->getVertices(), sizeof(V3F_C4B_T2F) * static_cast<size_t>(vertexCount));
    transformPositions(destination, vertexCount, command->getModelView());
    uint32_t colours = ~0u;
    for (int64_t v = 0; v < vertexCount; ++v)
    {
        colours &= colourBits(destination[v]);
    }

    const unsigned short* indices = command->getIndices();
    for (int64_t i = 0; i < indexCount; ++i)
    {
        // Indices count from the command's first vertex and are moved to its place in the batch:
        // with 8 vertices pending, 0 1 2 become 8 9 10.
        _indices[_filledIndex + i] = static_cast<GLushort>(_filledVertex + indices[i]);
    }
    _filledVertex += static_cast<int>(vertexCount);
    _filledIndex += static_cast<int>(indexCount);
    return colours == ~0u;
}

void Renderer::uploadVertices(GLuint vbo, const void* data, GLsizeiptr bytes)
{
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Into the storage made at start, always large enough: one copy. Orphaning it (or mapping fresh
    // storage) had a software driver allocate and clear a new buffer for every batch.
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

void Renderer::drawBatchedQuads()
{
    if (_numberQuads <= 0 || _quadRuns.empty())
    {
        return;
    }
    bindBatchVertices(_quadVAO, _quadbuffersVBO[0], _quadVerts,
                      static_cast<GLsizeiptr>(sizeof(_quadVerts[0]) * 4 * _numberQuads));
    // Bound for every batch, because without vertex arrays unbindBatchBuffers has taken it away.
    // Its contents are those uploaded at start.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    drawRuns(_quadRuns);
    _numberQuads = 0;
}

void Renderer::drawBatchedTriangles()
{
    if (_filledVertex <= 0 || _filledIndex <= 0 || _triangleRuns.empty())
    {
        return;
    }
    bindBatchVertices(_buffersVAO, _buffersVBO[0], _verts,
                      static_cast<GLsizeiptr>(sizeof(_verts[0]) * _filledVertex));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    // Unlike quads, triangles bring indices of their own, so these are uploaded with each batch.
    // The buffer is bound after the vertex array, to which that binding belongs.
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(_indices[0]) * _filledIndex),
                    _indices);
    drawRuns(_triangleRuns);
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::bindBatchVertices(GLuint vao, GLuint vbo, const void* vertices, GLsizeiptr bytes)
{
    // Remembers which array the batch draws from. drawRuns and drawElements compare it with
    // _quadVerts to tell quads from triangles.
    _batchVertices = static_cast<const V3F_C4B_T2F*>(vertices);
    if (_usesVAO)
    {
        GL::bindVAO(vao);
        uploadVertices(vbo, vertices, bytes);
        // Does not disturb the draw: the vertex array keeps the buffer that was bound when its
        // pointers were set.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    else
    {
        uploadVertices(vbo, vertices, bytes);
        // Without vertex arrays the pointers are shared GL state, and quads and triangles lie in
        // different buffers, so they are set again after each upload, while the right buffer is
        // bound.
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setTexturedVertexPointers();
    }
}

void Renderer::drawRuns(std::vector<MaterialRun>& runs)
{
    // Neighbouring runs differ in material (or have none to share), so each is one draw. The first may
    // go on with the material the last batch left set.
    int start = 0;
    for (const MaterialRun& run : runs)
    {
        // The material is set only on a change, with two additions: whiteness counts because it
        // selects another program, and id 0 is always set because its uniforms are its own.
        if (run.materialID != _lastMaterialID || run.white != _lastMaterialWhite || run.materialID == 0)
        {
            if (run.white)
            {
                run.command->useMaterialWith(_textureOnlyState);
            }
            else
            {
                run.command->useMaterial();
            }
            _lastMaterialID = run.materialID;
            _lastMaterialWhite = run.white;
        }
        // A whole frame draws the run once. In a frame drawn in boxes, quads go through index
        // ranges gathered for each box, while a triangles run is drawn as a whole for the boxes it
        // reaches.
        if (!_screenFrames.inBoxes())
        {
            drawIndexRun(start, run.indexCount);
        }
        else if (_batchVertices == _quadVerts)
        {
            drawQuadRunInBoxes(run, start);
        }
        else
        {
            _screenFrames.drawInBoxes(run.boxes, [&] { drawIndexRun(start, run.indexCount); });
        }
        // Runs lie one after the other in the index buffer: after runs of 12 and 6 indices the
        // third starts at 18.
        start += run.indexCount;
    }
    unbindBatchBuffers();
    runs.clear();
}

uint64_t Renderer::boxesOfQuads(int first, int count) const
{
    // Outside such a frame fillQuads does not write _quadBoxes, so its entries mean nothing.
    if (!_screenFrames.inBoxes())
    {
        return 0;
    }
    uint64_t boxes = 0;
    for (int q = first; q < first + count; ++q)
    {
        // One bit for each box: quads with bits 01 and 10 give a run with 11.
        boxes |= _quadBoxes[static_cast<size_t>(q)];
    }
    return boxes;
}

void Renderer::drawQuadRunInBoxes(const MaterialRun& run, int start)
{
    // Back from indices to quads, six apiece: a run that starts at index 12 begins with quad 2.
    const auto firstQuad = static_cast<size_t>(start / 6);
    const std::vector<ScreenFrames::BoxRange>& ranges = _screenFrames.bindQuadRunInBoxes(
        run.boxes, &_quadBoxes[firstQuad], &_quadIndices[firstQuad * 6], run.indexCount / 6);
    if (ranges.empty())
    {
        return;
    }
    for (const ScreenFrames::BoxRange& range : ranges)
    {
        _screenFrames.useBox(static_cast<size_t>(range.box));
        _drawnBatches++;
        _drawnVertices += range.count;
        drawElementsOf(_screenFrames.getBoxIndices(), range.start, range.count);
    }
    // The ranges above were drawn from the boxes' indices; the next run of this batch needs the
    // quads' own again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
}

void Renderer::drawIndexRun(int start, int count)
{
    // Counted once, although the flush interval may split the run into several GL calls.
    _drawnBatches++;
    _drawnVertices += count;
    // Whole triangles on each side of a flush: the interval and every run are multiples of three.
    while (_flushIndices > 0 && _indicesSinceFlush + count >= _flushIndices)
    {
        // Fills the interval up exactly. With an interval of 6144, 6000 indices since the last
        // flush and a run of 600, 144 are drawn and flushed, then the remaining 456 are drawn and
        // counted towards the next interval.
        const int part = _flushIndices - _indicesSinceFlush;
        drawElements(start, part);
        glFlush();
        start += part;
        count -= part;
        _indicesSinceFlush = 0;
    }
    if (count > 0)
    {
        drawElements(start, count);
        _indicesSinceFlush += count;
    }
}

void Renderer::drawElements(int start, int count)
{
    // The array is passed on for the work counter; GL itself reads the index buffer that is bound.
    drawElementsOf(_batchVertices == _quadVerts ? _quadIndices : _indices, start, count);
}

void Renderer::drawElementsOf(const GLushort* boundIndices, int start, int count)
{
    // With an index buffer bound the last argument is an offset in bytes, not a pointer: start 12
    // gives 24.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                   reinterpret_cast<GLvoid*>(sizeof(GLushort) * static_cast<size_t>(start)));
    if (WorkCounter::isCounting())
    {
        WorkCounter::countDraw(GL_TRIANGLES, {_batchVertices, sizeof(V3F_C4B_T2F), 3}, boundIndices, start,
                               count, WorkCounter::getDrawTransform());
    }
}

void Renderer::unbindBatchBuffers()
{
    // Left bound, the vertex array would record the attribute and index buffer changes of whatever
    // draws next. Without vertex arrays, a bound buffer would turn other code's client-side
    // pointers into offsets.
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
    // At most one of the two calls draws, so their order does not matter. The id is cleared even
    // if nothing was pending, so the next run sets its material after whatever is drawn in
    // between.
    drawBatchedQuads();
    _lastMaterialID = 0;
    drawBatchedTriangles();
    _lastMaterialID = 0;
}

// Tells whether a box of the given size, placed by the transform, reaches into the window. Where
// culling does not apply the answer is yes.
bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    // The kept director is used only after known is set. Comparing the window size on each call
    // lets a resize take effect at once.
    if (!_culling.known || _culling.winSize.width != _culling.director->getWinSize().width ||
        _culling.winSize.height != _culling.director->getWinSize().height)
    {
        return checkVisibilityAfresh(transform, size);
    }
    if (!_culling.culls)
    {
        return true;
    }

    const float hw = _culling.winSize.width / 2.0f;
    const float hh = _culling.winSize.height / 2.0f;
    const float sx = size.width / 2.0f;
    const float sy = size.height / 2.0f;
    const float* m = transform.m;

    // The half axes of the box in window space, and its centre, (sx, sy, 0), relative to the window's; z
    // adds nothing. The box reaches |ax| + |bx| from its centre along x.
    const float ax = m[0] * sx;
    const float bx = m[4] * sy;
    const float ay = m[1] * sx;
    const float by = m[5] * sy;
    // In a window 800 wide (hw 400), an unrotated box 100 wide at x 780 has its centre 430 from
    // the window's; less its half width of 50 that is 380, so it shows. At x 800 the result is
    // 400, not below 400: the box only touches the edge and is left out.
    const float centreX = ax + bx + m[12] - hw;
    const float centreY = ay + by + m[13] - hh;
    // Absolute values, because rotation or mirroring can make the half axes negative. A rotated
    // box is judged by the upright rectangle around it, so a box just past a corner may still
    // count as visible.
    return std::fabs(centreX) - (std::fabs(ax) + std::fabs(bx)) < hw &&
           std::fabs(centreY) - (std::fabs(ay) + std::fabs(by)) < hh;
}

bool Renderer::checkVisibilityAfresh(const Mat4& transform, const Size& size)
{
    // The director owns the renderer: it outlives the pointer kept here.
    _culling.director = Director::getInstance();
    _culling.known = true;
    _culling.winSize = _culling.director->getWinSize();
    // Goes only one step deeper: known is set and the size was just copied, so the check at the
    // top now passes.
    return checkVisibility(transform, size);
}

void Renderer::setVisitingCamera(const Camera* camera)
{
    _culling.visitingCamera = camera;
    // Worked out when the camera changes, so that checkVisibility reads a single flag for each
    // node.
    _culling.culls = cullsToWindow(_culling.sceneRuns, _culling.windowCamera, camera);
}

void Renderer::setWindowCamera(const Camera* camera, bool sceneRuns)
{
    _culling.windowCamera = camera;
    _culling.sceneRuns = sceneRuns;
    // Both setters work from the stored values of the other, so they may be called in either
    // order.
    _culling.culls = cullsToWindow(sceneRuns, camera, _culling.visitingCamera);
}

} // namespace engine
