#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace engine
{

class GLProgram;

// A rectangle of framebuffer pixels, x0 and y0 inside, x1 and y1 past the last (GL's bottom-up rows).
struct PixelBox
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool intersects(const PixelBox& other) const
    {
        return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
    int64_t area() const { return empty() ? 0 : int64_t{x1 - x0} * (y1 - y0); }
    void unite(const PixelBox& other);
    bool operator==(const PixelBox& other) const
    {
        return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1;
    }
};

// What one command draws, as far as the pixels go: a key that changes whenever anything it draws with
// changes (geometry, colours, texture and its content, program, blending, transform), and the box of
// framebuffer pixels it can touch. A command that cannot say is unknown: its frame is drawn whole.
class DrawFootprint
{
public:
    void mix(const void* data, size_t bytes) { XXH3_64bits_update(&_state, data, bytes); }
    template <class T> void mixValue(const T& value) { mix(&value, sizeof(value)); }
    // The key of a texture: its GL name and its content's version.
    void mixTexture(uint32_t textureName);
    // The program and blending of a draw, and its transform. False, with the footprint unknown, for a
    // program whose output changes by itself (time, random values).
    bool mixDrawing(const GLProgram& program, const BlendFunc& blend, const Mat4& transform);
    // The values of the program's uniforms that its draws do not set themselves (see
    // GLProgram::getSharedUniformLocations): whatever set them last holds for this draw too.
    void mixSharedUniforms(const GLProgram& program);

    // Points mapped by `modelView`, then by the frame's projection, into the viewport.
    void addPoints(const Mat4& modelView, const float* first, size_t stride, size_t count, int components);
    // The eight corners of an axis-aligned box in the space `modelView` maps from: every point inside it
    // lands inside their box, since a projection keeps straight lines straight where w stays positive.
    void addBox(const Mat4& modelView, const float low[3], const float high[3]);
    // The command paints every pixel whose centre lies inside the rectangle `modelView` maps these four
    // corners to, whatever was below (no blending, no discarded fragment). Kept only when they land on a
    // rectangle with the window's sides; a later such command hides what changed below it.
    void setOpaqueQuad(const Mat4& modelView, const float corners[4][3]);
    void markUnknown() { _unknown = true; }

    // Commands that draw nothing themselves but clip the commands after them. Such a command runs wherever
    // those draw. setScissor: the scissor test from here on, on with `box` (window pixels), off for null.
    void setScissor(const PixelBox* box);
    // The scissor test in force where this command runs, as described so far: false when off.
    bool getScissor(PixelBox& box) const;
    // Whether it runs inside a clipper (its shape or content), where a draw may mark the stencil.
    bool underStencil() const { return _underStencil; }
    // A clipper begins: the commands up to beginStencilContent mark its shape (inverted: where its content
    // does not show) in the stencil only, and those up to endStencil draw only where the shape lets them.
    void beginStencilShape(bool inverted);
    void beginStencilContent();
    void endStencil();

private:
    friend class FrameDamage;
    enum class Clip
    {
        None,
        Scissor,
        Shape,
        Content,
        End,
    };
    void addClipPoint(const ClipPoint<float>& clip);
    // Window coordinates of a point, false at or behind the eye.
    bool toWindow(const ClipPoint<float>& clip, float& x, float& y) const;

    XXH3_state_t _state;
    const Mat4* _projection = nullptr;
    float _viewport[4] = {0, 0, 0, 0};
    float _low[2] = {0, 0};
    float _high[2] = {0, 0};
    bool _any = false;
    bool _unknown = false;
    bool _everywhere = false;
    bool _underStencil = false;
    PixelBox _opaque;
    Clip _clip = Clip::None;
    bool _inverted = false;
    bool _newScissorOn = false;
    PixelBox _newScissor;
    // The scissor test as the commands described so far leave it.
    bool _scissorOn = false;
    PixelBox _scissor;
};

// Which pixels a frame must draw again when the framebuffer still holds the frame before: those of every
// command with no equal (same key, same box) in that frame's list, less what a later opaque picture alike in
// both frames paints over. The lists are paired in order, an unpaired command looked for a little way ahead
// in the other list; where no unpaired command reaches, the same commands ran in the same order over the same
// pixels, so the kept pixels are right. A command's key and box take in the scissor and clippers it is drawn
// under. The changed boxes are gathered into a few boxes that never overlap (each command is drawn once in
// every box it reaches: a pixel drawn twice would be blended twice), by weighing pairs of boxes while they
// are few, from a grid of cells when many. When their pixels, with a cost for each box, come to four fifths
// of the framebuffer's, the frame is drawn whole, decided as soon as the changes found reach that; after a
// few such frames in a row, ever more frames are drawn whole without being described.
//
// Once described, the frame's large opaque pictures say what of the commands before them is painted over:
// those are left out there, and a whole frame may be drawn in the boxes around the one that hides the most.
// Pieces drawn one after another that fill a rectangle together (a window's nine-slice panel) count as one.
//
// Commands described after the boxes are chosen (a later render of the frame) are drawn over the whole
// framebuffer, none left out: what such commands drew in the frame before is among the boxes, so everywhere
// the framebuffer then holds this frame's pixels below them.
class FrameDamage
{
public:
    // The most boxes a frame is drawn in.
    static constexpr size_t kMaxBoxes = 48;

    // Starts a frame's list. The state covers whatever applies to every command (framebuffer size,
    // viewport, projection, clear values); when it differs from the frame before's, the frame is whole.
    void beginFrame(const Mat4& projection, const int viewport[4], int framebufferWidth, int framebufferHeight,
                    uint64_t stateKey);
    // The next command's footprint, to be filled and then closed with endCommand.
    DrawFootprint& beginCommand();
    void endCommand();
    // Compares with the last frame's list and keeps this one for the next. `kept` says whether the
    // framebuffer holds that frame's pixels. No box when nothing changed; the whole framebuffer alone when
    // the frame must be drawn whole.
    const std::vector<PixelBox>& finishFrame(bool kept);
    bool drawsWhole() const { return _boxes.size() == 1 && _boxes[0] == _whole; }
    // The box of the frame's command at that place in its list (in the order described).
    size_t getCommandCount() const { return _records.size(); }
    const PixelBox& getCommandBox(size_t index) const { return _records[index].box; }
    // Whether it sets what the commands after it are clipped by: it runs wherever they draw.
    bool commandClips(size_t index) const { return _records[index].clips; }
    // Finds, once the commands of the frame's first render are described, the large opaque pictures each
    // is drawn under: what of it they cover is painted over whatever it drew. False (none) for a frame with
    // a command that cannot say what it draws, or one not described. Later renders' commands are never
    // hidden: they are drawn after all of these.
    bool findHiding();
    // Whether what the command at that place draws inside `box` is all painted over later.
    bool hiddenIn(size_t index, const PixelBox& box) const;
    // The whole framebuffer cut around the large opaque picture of the frame that hides the most below it,
    // for a whole frame drawn in those boxes (what is under the picture then goes only to the boxes around
    // it); false, with `boxes` left alone, when none is large enough, or hides enough, to pay.
    bool splitAroundHiding(std::vector<PixelBox>& boxes) const;
    // Ends the frame and returns the boxes it redrew: finishFrame's, and what of the boxes of commands
    // described after it lies outside them (the whole framebuffer when one of those cannot say).
    const std::vector<PixelBox>& endFrame();
    // The next frame is drawn whole.
    void forget()
    {
        _previousValid = false;
        _busyFrames = 0;
        _restFrames = 0;
    }
    // False for a frame drawn whole without its commands described: while frame after frame changes nearly
    // all over, describing and pairing them would only add to whole frames, and is tried again ever less
    // often.
    bool describes() const { return _restFrames == 0; }

    const PixelBox& whole() const { return _whole; }
    // The frame's viewport (x, y, width, height).
    const int* viewport() const { return _viewport; }

private:
    struct Record
    {
        uint64_t key;
        PixelBox box;
        PixelBox opaque; // what it paints over whatever is below (follows from the key)
        bool clips = false;
        bool operator==(const Record& other) const { return key == other.key && box == other.box; }
    };
    // A clipper being described: the box of its shape's commands, and whether its content shows only there.
    struct Stencil
    {
        uint64_t key;
        PixelBox shape;
        bool inShape;
        bool cuts;
    };
    // A changed record's box, in the frame before's list or this one's, at that place.
    struct Changed
    {
        PixelBox box;
        bool before;
        size_t index;
    };
    // A record alike in both frames that paints its opaque box over what is below, at those places.
    struct Occluder
    {
        PixelBox opaque;
        size_t before;
        size_t now;
    };

    // Applies a clipping command to what the commands after it are cut by.
    void applyClip(const DrawFootprint& footprint, uint64_t key);
    // Cuts a command's box and opaque box to what the scissor and stencil in force let it reach.
    void cutToClip(Record& record);
    void gatherChanged(const Record* before, size_t beforeCount, const Record* now, size_t nowCount);
    void noteChanged(const Record* list, size_t index, bool before);
    // Finds what of each changed box no later occluder of both frames hides; false as soon as what is found
    // covers so much that the frame is drawn whole.
    bool addUnhidden();
    // Keeps a changed box as found, and its cells; false once the cells found say the frame is drawn whole.
    bool findChanged(const PixelBox& box);
    void addChanged(const PixelBox& box);
    // What the opaque pictures of the commands before `end` paint over together, with the first of them.
    PixelBox tiledBefore(size_t end, size_t& first) const;
    // Cuts the boxes until none overlap, then merges until at most a few remain.
    void settleBoxes();
    void makeDisjoint();
    // Many changes: the boxes come from the grid of cells they cover, at the cell size that costs least.
    void settleByCells();
    // The frame is whole by its changes: the frames after it may rest.
    void drawWholeForChanges();
    // Sets the cells `box` covers, `cell` pixels a side, in `rows`; returns how many were not set before.
    int64_t markCells(const PixelBox& box, int cell, std::vector<uint64_t>& rows) const;
    // Appends the boxes that cover exactly the set cells (at most `limit`); false past it.
    bool boxesOfCells(const std::vector<uint64_t>& rows, int cell, size_t limit, std::vector<PixelBox>& out);

    DrawFootprint _footprint;
    Mat4 _projection;
    int _viewport[4] = {0, 0, 0, 0};
    PixelBox _whole;
    uint64_t _stateKey = 0;
    uint64_t _previousStateKey = 0;
    bool _previousValid = false;
    bool _unknown = false;
    std::vector<PixelBox> _boxes;
    std::vector<PixelBox> _settled;
    std::vector<PixelBox> _pieces;
    std::vector<PixelBox> _cut;
    size_t _mainCount = 0;
    size_t _previousMainCount = 0;
    std::vector<Record> _records;
    std::vector<Record> _previous;
    std::vector<Changed> _changed;
    std::vector<Occluder> _occluders;
    // The changed boxes as found, and the cells of kCell pixels they cover (a bit each, rows of words).
    std::vector<PixelBox> _found;
    std::vector<uint64_t> _cells;
    std::vector<uint64_t> _coarseCells;
    int64_t _cellsCovered = 0;
    // Changes are counted in cells as the lists are paired (nothing can hide them), and they already make
    // the frame whole.
    bool _cellsAsFound = false;
    bool _pastWhole = false;
    // Frames in a row whose changes made them whole, and the undescribed frames still to come after them.
    int _busyFrames = 0;
    int _restFrames = 0;
    bool _rested = false;
    // Runs of set cells still growing downwards while boxes are read off a grid.
    struct Run
    {
        int begin;
        int end;
        int firstRow;
    };
    std::vector<Run> _runs;
    std::vector<Run> _nextRuns;
    // The large opaque boxes of the frame's first render, the last first, with the first command that paints
    // each, and for each of its commands how many of them are drawn after it.
    std::vector<PixelBox> _hiding;
    std::vector<size_t> _hidingAt;
    std::vector<int64_t> _hidingAreas;
    std::vector<uint8_t> _hidingAfter;
    // The clipping in force while describing: the scissor's box (with the footprint's state), the clippers
    // open, the box their content is cut to, and a key of all that, which the commands under it take in.
    std::vector<Stencil> _stencils;
    PixelBox _stencilCut;
    bool _stencilCuts = false;
    bool _inStencil = false;
    uint64_t _clipKey = 0;
};

} // namespace engine
