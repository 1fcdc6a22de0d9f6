#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vertex.h"
#include "engine/renderer/DrawState.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/ScreenFrames.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace engine
{

class Camera;
class Director;
class GLProgram;
class GLProgramState;
class GroupCommandManager;
class MaterialCommand;
class QuadCommand;
class Texture2D;
class TrianglesCommand;

// One render queue: commands bucketed by the sign of their global order (NaN counts as zero).
class RenderQueue
{
public:
    enum QueueGroup
    {
        GLOBALZ_NEG = 0,
        GLOBALZ_ZERO = 1,
        GLOBALZ_POS = 2,
        QUEUE_COUNT = 3,
    };

    void push_back(RenderCommand* command)
    {
        const float z = command->getGlobalOrder();
        _commands[z < 0.0f ? GLOBALZ_NEG : z > 0.0f ? GLOBALZ_POS : GLOBALZ_ZERO].push_back(command);
    }
    ssize_t size() const;
    // Negative and positive buckets ascending by global order; the zero bucket keeps arrival order.
    void sort();
    void clear();
    const std::vector<RenderCommand*>& getSubQueue(QueueGroup group) const { return _commands[group]; }

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
};

// Collects the commands nodes queue during the visit and draws them afterwards: sorted by global order
// within each queue, consecutive quad (and triangle) commands of one material merged into one indexed
// draw, flushed whenever a command of another kind runs; transparent commands last, depth-tested. What a
// frame of the screen draws in part is its ScreenFrames' to choose.
class Renderer
{
public:
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int BATCH_QUADCOMMAND_RESEVER_SIZE = 64;
    static constexpr int MAX_QUADS_PER_BATCH = VBO_SIZE / 4;
    // Groups nest through their queues; a queue that (by a caller's fault) contains itself must not recurse
    // without end.
    static constexpr int MAX_GROUP_DEPTH = 64;

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the shared quad indices and creates the GL buffers. Nothing is drawn before.
    void initGLView();

    // Into the queue on top of the group stack (transparent commands into their own list).
    void addCommand(RenderCommand* command) { addCommand(command, _commandGroupStack.back()); }
    void addCommand(RenderCommand* command, int renderQueue);
    void pushGroup(int renderQueueID);
    void popGroup();
    int createRenderQueue();

    // Draws and empties everything queued since the last call.
    void render();
    // Empties the queues without drawing.
    void clean();

    // True when a node of that size under that transform may be on screen.
    bool checkVisibility(const Mat4& transform, const Size& size);
    // What culling compares with, told from above: the camera whose pass is being drawn (null between
    // passes), and the one that shows the window's rectangle, the running scene's default camera. Only under
    // that one, or when no scene runs, is anything culled.
    void setVisitingCamera(const Camera* camera);
    void setWindowCamera(const Camera* camera, bool sceneRuns);

    // The screen's frames, drawn in part: the frame loop begins and ends each one there.
    ScreenFrames& getScreenFrames() { return _screenFrames; }
    const ScreenFrames& getScreenFrames() const { return _screenFrames; }
    // Clears colour of the whole framebuffer, or of the scissor box while that test is on; depth and stencil
    // of the whole framebuffer then too while the depth test is on, otherwise when it is next switched on.
    static void clearFramebuffer();

    // A software rasterizer builds a program's code for each state (blending, texture filtering, which
    // sides are powers of two) at the first draw in it: tens of milliseconds, in whatever frame that is.
    // These draw nothing, so that a loading screen can have the states a later scene needs built, one a
    // frame, before it runs. Not while rendering. Quads of the sprite batch's vertices, by `program` with
    // `blend` and `texture` (null: none bound).
    void prepareDraw(GLProgram* program, const BlendFunc& blend, Texture2D* texture);
    // The clear of the boxes of a frame drawn in part.
    void prepareBoxClear();
    // Whether the command draws with the plain sprite program, which a white run may swap for the
    // texture-only one.
    bool drawsWithSpriteProgram(const MaterialCommand* command);
    // The state a draw so described is made in, with the stand-ins the renderer and the batches choose: the
    // texture-only programs for white vertices (the sprite program's runs, a batch's quads), no blending
    // for the opaque samples of a sprite or a batch. What a loading screen prepares for a later scene.
    DrawState getDrawState(const DrawDescription& draw);

    int64_t getDrawnBatches() const { return _drawnBatches; }
    void addDrawnBatches(int64_t number) { _drawnBatches += number; }
    int64_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnVertices(int64_t number) { _drawnVertices += number; }
    void clearDrawStats()
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    // Hands what is drawn so far to the driver after every so many triangles of a frame (0: only at the
    // swap). A driver that rasterises on the CPU starts on its threads only once work is flushed, so
    // slices let it draw the first while the rest is still being set up. Software drivers get it at start.
    void setFlushInterval(int triangles) { _flushIndices = triangles > 0 ? triangles * 3 : 0; }
    int getFlushInterval() const { return _flushIndices / 3; }

    bool isRendering() const { return _isRendering; }
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    ssize_t getRenderQueueCount() const { return static_cast<ssize_t>(_renderGroups.size()); }
    const RenderQueue& getRenderQueue(int queueID) const
    {
        return _renderGroups[static_cast<size_t>(queueID)];
    }

private:
    // Neighbouring commands of one material in a batch, drawn with one call. A command whose material
    // never batches (id 0) has a run of its own.
    struct MaterialRun
    {
        const MaterialCommand* command; // whose material the run is drawn with
        uint32_t materialID;
        int indexCount;
        bool white; // every vertex of the run is opaque white and the material is the plain sprite one
        uint64_t boxes; // in a frame drawn in part, the boxes its commands reach (bit k: box k)
    };

    // What culling compares with: the window's rectangle, unless the visiting camera is not the running
    // scene's default one. The window size is found again whenever it changes.
    struct Culling
    {
        bool known = false;
        bool culls = true;
        bool sceneRuns = false;
        const Camera* visitingCamera = nullptr;
        const Camera* windowCamera = nullptr;
        Director* director = nullptr;
        Size winSize;
    };

    // Finds the window size again, then tests. Never inlined: the usual path then saves no registers.
    [[gnu::noinline]] bool checkVisibilityAfresh(const Mat4& transform, const Size& size);
    void setupBuffer();
    void setupVBOAndVAO();
    void setupVBO();
    void mapBuffers();

    // Draws the queues as they stand (without emptying them).
    void drawQueues();
    void visitRenderQueue(int queueID, int depth);
    void visitTransparentRenderQueue(const std::vector<RenderCommand*>& queue);
    void processQuadCommand(QuadCommand* command);
    void processQuadCommandInParts(QuadCommand* command);
    void addToRuns(std::vector<MaterialRun>& runs, const MaterialCommand* command, int indexCount, bool white,
                   uint64_t boxes);
    // The state a white run of that program is drawn with instead; null when it has none.
    GLProgramState* whiteRunState(const GLProgram* program);
    bool processTrianglesCommand(TrianglesCommand* command);
    void visitGroup(RenderCommand* command, int depth);
    // Draws the run of mesh commands starting at `first` in that bucket; returns the index of its last.
    size_t drawMeshRun(int queueID, int bucket, size_t first);

    // Copies the quads (in a frame drawn in part, those that reach one of the command's boxes) and returns
    // how many; `white` tells whether every vertex looked at is opaque white.
    int fillQuads(const QuadCommand* command, int64_t firstQuad, int quadCount, bool& white);
    // In a frame drawn in part, the boxes those quads of the batch reach (none otherwise).
    uint64_t boxesOfQuads(int first, int count) const;
    // Each box draws the run's quads that reach it, from a list of their own.
    void drawQuadRunInBoxes(const MaterialRun& run, int start);
    // Returns whether every vertex it copied is opaque white.
    bool fillVerticesAndIndices(const TrianglesCommand* command);
    void drawBatchedQuads();
    void drawBatchedTriangles();
    void flush();
    void uploadVertices(GLuint vbo, const void* data, GLsizeiptr bytes);
    // Uploads a batch's vertices and binds them for drawing.
    void bindBatchVertices(GLuint vao, GLuint vbo, const void* vertices, GLsizeiptr bytes);
    // Draws the batch's runs from the bound indices, setting each run's material when it differs from the
    // last one set; empties the list.
    void drawRuns(std::vector<MaterialRun>& runs);
    // Draws count bound indices from start as triangles and counts the batch.
    void drawIndexRun(int start, int count);
    void drawElements(int start, int count);
    // The same from the bound element buffer, whose contents `boundIndices` holds (for the work counter).
    void drawElementsOf(const GLushort* boundIndices, int start, int count);
    // Unbinds what a batched draw bound.
    void unbindBatchBuffers();

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    std::vector<RenderCommand*> _transparentCommands;

    uint32_t _lastMaterialID;
    bool _lastMaterialWhite = false;
    // A white vertex's colour multiplies by one: the texture-only program draws those runs with the same
    // bytes and, on a software rasterizer, for about a third less per pixel. Found at the first use.
    GLProgram* _spriteProgram = nullptr;
    GLProgramState* _textureOnlyState = nullptr;
    std::vector<MaterialRun> _triangleRuns;
    std::vector<MaterialRun> _quadRuns;

    V3F_C4B_T2F _verts[VBO_SIZE];
    GLushort _indices[INDEX_VBO_SIZE];
    GLuint _buffersVAO;
    GLuint _buffersVBO[2];
    int _filledVertex;
    int _filledIndex;

    V3F_C4B_T2F _quadVerts[VBO_SIZE];
    GLushort _quadIndices[INDEX_VBO_SIZE];
    GLuint _quadVAO;
    GLuint _quadbuffersVBO[2];
    int _numberQuads;
    // In a frame drawn in part, the boxes each quad of the batch reaches (see ScreenFrames::boxesReached).
    uint64_t _quadBoxes[MAX_QUADS_PER_BATCH];
    // The vertices of the batch bound for drawing (_verts or _quadVerts).
    const V3F_C4B_T2F* _batchVertices = nullptr;

    int _flushIndices;
    int _indicesSinceFlush;

    bool _glViewAssigned;
    bool _usesVAO;
    int64_t _drawnBatches;
    int64_t _drawnVertices;
    bool _isRendering;
    GroupCommandManager* _groupCommandManager;
    Culling _culling;

    ScreenFrames _screenFrames;
};

} // namespace engine
