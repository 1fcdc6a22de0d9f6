#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/Vertex.h"
#include "engine/platform/GLDrawArea.h"
#include "engine/renderer/BoxClear.h"
#include "engine/renderer/ClipWindow.h"
#include "engine/renderer/FrameDamage.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine
{

class MaterialCommand;
class Renderer;

// The frames of the screen, drawn in part. Where the framebuffer keeps the frame before, a frame's first
// render describes the queued commands (FrameDamage pairs them with the frame before's), clears the boxes
// around what changed and draws each command only in the boxes it reaches, leaving out what a later opaque
// picture paints over; when nothing changed it draws nothing. The present then takes only the boxes redrawn.
// The renderer holds one and calls it as each render begins and ends, before each command it draws, as it
// fills quads and as it draws their runs; it keeps the queues, their batching and the draws.
class ScreenFrames
{
public:
    // `batchIndices`: the most indices the renderer's batch of quads holds.
    ScreenFrames(Renderer& renderer, int batchIndices);
    ~ScreenFrames();

    ScreenFrames(const ScreenFrames&) = delete;
    ScreenFrames& operator=(const ScreenFrames&) = delete;

    // A frame of the screen, whose clear is the renderer's: where the framebuffer kept the frame before
    // (`kept`), the first render of the frame draws only the boxes around what changed since, and nothing
    // when nothing did; a later render of the frame draws over the whole framebuffer, and what it drew in
    // the frame before is among the boxes. endFrame ends it, before the present. A frame drawn otherwise
    // (the caller clears with Renderer::clearFramebuffer and draws whole) calls drawsWholeFrame instead.
    void beginFrame(bool kept, int framebufferWidth, int framebufferHeight);
    void endFrame();
    void drawsWholeFrame(int framebufferWidth, int framebufferHeight);
    // The next screen frame is drawn whole.
    void forget() { _damage.forget(); }
    // The next screen frame is drawn whole with every command in it, none left out under an opaque picture:
    // a frame drawn so that what lies hidden has its state built.
    void drawNextFrameInFull()
    {
        _damage.forget();
        _drawsAllNext = true;
    }
    // The boxes the last frame redrew: none when nothing changed, the whole framebuffer alone when the frame
    // was drawn whole (also when drawn in the boxes around a large opaque picture).
    const std::vector<PixelBox>& getRedrawnBoxes() const { return _frameBoxes; }
    // The same as rectangles, for the present to limit itself to.
    const std::vector<GL::PixelRect>& getRedrawnRects();
    // Where what is drawn now can show: the viewport, or in a frame drawn in part the box being drawn in.
    // Commands that draw many primitives hand the driver only those that reach it.
    const ClipWindow& getBoxWindow() const { return _boxWindow; }
    // Calls draw once, or in a frame drawn in part once in each of its boxes under that box's scissor: for
    // a command that clips, what it draws wherever the commands after it may draw (a clipper's stencil).
    template <class Draw> void drawInEveryBox(Draw&& draw)
    {
        if (!_inBoxes)
        {
            draw();
            return;
        }
        drawInBoxes(_allBoxes, draw);
    }
    // Builds the program of the boxes' clear (see BoxClear::prepare); the renderer must be able to draw.
    void prepareBoxClear();

    // What the renderer calls as it renders. A render begins: in a screen frame the queued commands are
    // described, at the frame's first render with the state they draw over, and the frame's boxes chosen.
    // `transparent`: the render has transparent commands (drawn depth-tested, which no box can tell).
    void describeRender(bool transparent);
    // Around the drawing of the render's queues: at the frame's first render its clear (of the boxes, or of
    // the whole framebuffer) and the scissor of the first box; at a later one the scissor taken away.
    void beginDrawing();
    void endDrawing();
    bool inBoxes() const { return _inBoxes; }
    // For each command the renderer's walk reaches, in the order described: whether it is left out. In
    // boxes, when it reaches none of them (and clips nothing after it); drawn whole, when it is hidden all
    // over. Groups are not described.
    bool leavesOut(const RenderCommand& command)
    {
        if (_inBoxes)
        {
            if (command.getType() == RenderCommand::Type::GROUP_COMMAND)
            {
                return false;
            }
            _commandBoxes = boxesReachedByNextCommand();
            return _commandBoxes == 0 && !_commandClips;
        }
        return _skipsHidden && command.getType() != RenderCommand::Type::GROUP_COMMAND &&
               _damage.hiddenIn(_describedCommand++, _damage.whole());
    }
    // The boxes the current command reaches (bit k: box k), none while drawing whole.
    uint64_t commandBoxes() const { return _inBoxes ? _commandBoxes : 0; }
    // Calls draw once, or in boxes once in each box the current command reaches (once for a command that
    // clips the ones after it).
    template <class Draw> void forEachBox(Draw&& draw)
    {
        if (!_inBoxes || _commandClips)
        {
            draw();
            return;
        }
        drawInBoxes(_commandBoxes, draw);
    }
    // Calls draw under the scissor of each of those boxes.
    template <class Draw> void drawInBoxes(uint64_t boxes, Draw&& draw)
    {
        for (uint64_t rest = boxes; rest != 0; rest &= rest - 1)
        {
            useBox(static_cast<size_t>(__builtin_ctzll(rest)));
            draw();
        }
    }
    // Those of the current command's boxes that a quad (its corners transformed by its model view) reaches.
    uint64_t boxesReached(const V3F_C4B_T2F_Quad& quad) const;
    // A box's share of the indices of a quad run drawn in boxes.
    struct BoxRange
    {
        int box;
        int start;
        int count;
    };
    // The indices of a run of quads for each of the boxes (of `boxes`) that its quads reach, one list after
    // the other: each box draws only its own quads. `quadBoxes` holds the boxes each quad reaches,
    // `quadIndices` each quad's six indices. The lists are bound as the element buffer (getBoxIndices holds
    // them) unless there are none; the caller binds its own again after drawing them.
    const std::vector<BoxRange>& bindQuadRunInBoxes(uint64_t boxes, const uint64_t* quadBoxes,
                                                    const GLushort* quadIndices, int quads);
    const GLushort* getBoxIndices() const { return _boxIndices.data(); }
    // The scissor and box window of that box.
    void useBox(size_t box);

private:
    enum class State
    {
        None,
        Pending, // begun, its first render not yet come
        Drawing,
    };

    // Describes the queued commands at the screen frame's first render, with the state they draw over.
    void describeFrameStart();
    // Describes the commands of that render queue and of the groups in it.
    void describeRenderQueue(int queueID, int depth);
    void describeMaterial(DrawFootprint& footprint, const MaterialCommand& command);
    // Clears the boxes of a frame drawn in part.
    void clearBoxes();
    // The boxes the next command reaches (all, past the described ones).
    uint64_t boxesReachedByNextCommand();

    Renderer& _renderer;
    FrameDamage _damage;
    State _state = State::None;
    // Whether the framebuffer holds the frame before, and whether this frame's commands cannot say what they
    // draw (drawn through a scissor already on as the frame began).
    bool _kept = false;
    bool _unknown = false;
    // Whether the current render opens the frame.
    bool _opens = false;
    // Whether a picture drawn without blending replaces every pixel it covers (no depth test).
    bool _opaqueHides = false;
    bool _scissored = false;
    // The boxes the frame's first render draws in (at most FrameDamage::kMaxBoxes, or those a whole frame is
    // cut into around a large opaque picture), and once the frame ended those it redrew; while drawing in
    // them, those the current command reaches, the box the scissor holds, and the place in the described
    // commands.
    std::vector<PixelBox> _frameBoxes;
    std::vector<GL::PixelRect> _frameRects;
    std::vector<ClipWindow> _boxWindows;
    bool _inBoxes = false;
    uint64_t _allBoxes = 0;
    uint64_t _commandBoxes = 0;
    bool _commandClips = false;
    // Whether large opaque pictures hide anything in the frame, whether it is a whole frame drawn in the
    // boxes around the one that hides the most, and whether a whole frame drawn at once leaves out commands
    // hidden whole.
    bool _hides = false;
    bool _splitWhole = false;
    bool _skipsHidden = false;
    // Set by drawNextFrameInFull: the next frame leaves nothing out under opaque pictures.
    bool _drawsAllNext = false;
    int _scissorBox = -1;
    size_t _describedCommand = 0;
    ClipWindow _boxWindow;
    Mat4 _boxProjection;
    // The lists of a quad run drawn in boxes, and the buffer they are drawn from.
    std::vector<GLushort> _boxIndices;
    std::vector<BoxRange> _boxRanges;
    GLuint _boxIndexBuffer = 0;
    size_t _boxIndexCapacity = 0;
    size_t _batchIndices;
    BoxClear _boxClear;
    int _framebufferWidth = 0;
    int _framebufferHeight = 0;
};

} // namespace engine
