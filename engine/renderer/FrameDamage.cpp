#include "engine/renderer/FrameDamage.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/StencilClipping.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>

namespace engine
{

namespace
{

// A pixel on either side of the vertices' box: rasterization covers pixels whose centres lie inside, and
// the driver's rounding of the vertices may differ from ours by a fraction.
constexpr int kMargin = 2;

// Appends the parts of `box` outside `cut` (up to four).
void appendOutside(const PixelBox& box, const PixelBox& cut, std::vector<PixelBox>& out)
{
    if (!box.intersects(cut))
    {
        out.push_back(box);
        return;
    }
    PixelBox rest = box;
    if (rest.y0 < cut.y0)
    {
        out.push_back(PixelBox{rest.x0, rest.y0, rest.x1, cut.y0});
        rest.y0 = cut.y0;
    }
    if (rest.y1 > cut.y1)
    {
        out.push_back(PixelBox{rest.x0, cut.y1, rest.x1, rest.y1});
        rest.y1 = cut.y1;
    }
    if (rest.x0 < cut.x0)
        out.push_back(PixelBox{rest.x0, rest.y0, cut.x0, rest.y1});
    if (rest.x1 > cut.x1)
        out.push_back(PixelBox{cut.x1, rest.y0, rest.x1, rest.y1});
}

// The pixels in both.
PixelBox cutBox(const PixelBox& box, const PixelBox& cut)
{
    return PixelBox{std::max(box.x0, cut.x0), std::max(box.y0, cut.y0), std::min(box.x1, cut.x1),
                    std::min(box.y1, cut.y1)};
}

} // namespace

void PixelBox::unite(const PixelBox& other)
{
    if (other.empty())
        return;
    if (empty())
    {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

void DrawFootprint::mixTexture(uint32_t textureName)
{
    mixValue(textureName);
    mixValue(Texture2D::getContentVersionOf(textureName));
}

bool DrawFootprint::mixDrawing(const GLProgram& program, const BlendFunc& blend, const Mat4& transform)
{
    if (program.readsChangingBuiltins())
    {
        markUnknown();
        return false;
    }
    mixValue(&program);
    mixValue(blend.src);
    mixValue(blend.dst);
    mix(transform.m, sizeof(transform.m));
    return true;
}

void DrawFootprint::mixSharedUniforms(const GLProgram& program)
{
    for (const GLint location : program.getSharedUniformLocations())
    {
        mixValue(location);
        if (const std::vector<uint8_t>* value = program.getUniformValue(location))
        {
            mix(value->data(), value->size());
        }
    }
}

void DrawFootprint::setScissor(const PixelBox* box)
{
    _clip = Clip::Scissor;
    _newScissorOn = box != nullptr;
    _newScissor = box != nullptr ? *box : PixelBox{};
    mixValue(_newScissorOn);
    mixValue(_newScissor);
}

bool DrawFootprint::getScissor(PixelBox& box) const
{
    box = _scissor;
    return _scissorOn;
}

void DrawFootprint::beginStencilShape(bool inverted)
{
    _clip = Clip::Shape;
    _inverted = inverted;
    mixValue(inverted);
}

void DrawFootprint::beginStencilContent()
{
    _clip = Clip::Content;
}

void DrawFootprint::endStencil()
{
    _clip = Clip::End;
}

void DrawFootprint::addClipPoint(const ClipPoint<float>& clip)
{
    float sx = 0.0f;
    float sy = 0.0f;
    // At or behind the eye the point has no place on screen: the command may reach anywhere.
    if (!toWindow(clip, sx, sy))
    {
        _everywhere = true;
        return;
    }
    if (!_any)
    {
        _low[0] = _high[0] = sx;
        _low[1] = _high[1] = sy;
        _any = true;
        return;
    }
    _low[0] = std::min(_low[0], sx);
    _low[1] = std::min(_low[1], sy);
    _high[0] = std::max(_high[0], sx);
    _high[1] = std::max(_high[1], sy);
}

void DrawFootprint::addPoints(const Mat4& modelView, const float* first, size_t stride, size_t count,
                              int components)
{
    Mat4 mvp = *_projection;
    mvp.multiply(modelView);
    const auto* bytes = reinterpret_cast<const unsigned char*>(first);
    for (size_t i = 0; i < count; ++i)
    {
        const auto* p = reinterpret_cast<const float*>(bytes + i * stride);
        addClipPoint(mvp.toClip(p[0], p[1], components > 2 ? p[2] : 0.0f));
    }
}

void DrawFootprint::addBox(const Mat4& modelView, const float low[3], const float high[3])
{
    float corners[8][3];
    for (int i = 0; i < 8; ++i)
    {
        corners[i][0] = (i & 1) ? high[0] : low[0];
        corners[i][1] = (i & 2) ? high[1] : low[1];
        corners[i][2] = (i & 4) ? high[2] : low[2];
    }
    addPoints(modelView, corners[0], sizeof(corners[0]), 8, 3);
}

bool DrawFootprint::toWindow(const ClipPoint<float>& clip, float& x, float& y) const
{
    if (!(clip.w > 1e-6f))
    {
        return false;
    }
    x = _viewport[0] + (clip.x / clip.w * 0.5f + 0.5f) * _viewport[2];
    y = _viewport[1] + (clip.y / clip.w * 0.5f + 0.5f) * _viewport[3];
    return std::isfinite(x) && std::isfinite(y);
}

void DrawFootprint::setOpaqueQuad(const Mat4& modelView, const float corners[4][3])
{
    Mat4 mvp = *_projection;
    mvp.multiply(modelView);
    float x[4];
    float y[4];
    for (int i = 0; i < 4; ++i)
    {
        if (!toWindow(mvp.toClip(corners[i][0], corners[i][1], corners[i][2]), x[i], y[i]))
        {
            return;
        }
    }
    const float low[2] = {std::min({x[0], x[1], x[2], x[3]}), std::min({y[0], y[1], y[2], y[3]})};
    const float high[2] = {std::max({x[0], x[1], x[2], x[3]}), std::max({y[0], y[1], y[2], y[3]})};
    // Every corner on the box's sides: a rectangle with the window's sides.
    constexpr float kSide = 1.0f / 256.0f;
    for (int i = 0; i < 4; ++i)
    {
        const bool onX = std::fabs(x[i] - low[0]) < kSide || std::fabs(x[i] - high[0]) < kSide;
        const bool onY = std::fabs(y[i] - low[1]) < kSide || std::fabs(y[i] - high[1]) < kSide;
        if (!onX || !onY)
        {
            return;
        }
    }
    // Pixels whose centres lie inside, kept clear of the edges by more than the rasterizer's snapping of
    // the corners.
    constexpr float kClear = 1.0f / 64.0f;
    const float left = std::ceil(low[0] - 0.5f + kClear);
    const float bottom = std::ceil(low[1] - 0.5f + kClear);
    const float right = std::floor(high[0] - 0.5f - kClear) + 1.0f;
    const float top = std::floor(high[1] - 0.5f - kClear) + 1.0f;
    const auto clampTo = [](float value, float low, float high)
    { return static_cast<int>(std::min(std::max(value, low), high)); };
    const float width = _viewport[0] + _viewport[2];
    const float height = _viewport[1] + _viewport[3];
    _opaque = PixelBox{clampTo(left, _viewport[0], width), clampTo(bottom, _viewport[1], height),
                       clampTo(right, _viewport[0], width), clampTo(top, _viewport[1], height)};
}

void FrameDamage::beginFrame(const Mat4& projection, const int viewport[4], int framebufferWidth,
                             int framebufferHeight, uint64_t stateKey)
{
    _projection = projection;
    std::copy(viewport, viewport + 4, _viewport);
    _whole = PixelBox{0, 0, framebufferWidth, framebufferHeight};
    XXH3_state_t* state = &_footprint._state;
    XXH3_64bits_reset(state);
    XXH3_64bits_update(state, &stateKey, sizeof(stateKey));
    XXH3_64bits_update(state, projection.m, sizeof(projection.m));
    XXH3_64bits_update(state, viewport, 4 * sizeof(int));
    XXH3_64bits_update(state, &_whole, sizeof(_whole));
    _stateKey = XXH3_64bits_digest(state);
    _records.clear();
    _unknown = false;
    _mainCount = 0;
    _boxes.assign(1, _whole);
    // A frame begins without a scissor test (the renderer draws it whole otherwise) and no clipper open.
    _footprint._scissorOn = false;
    _stencils.clear();
    _stencilCuts = false;
    _inStencil = false;
    _clipKey = 0;
}

DrawFootprint& FrameDamage::beginCommand()
{
    DrawFootprint& footprint = _footprint;
    XXH3_64bits_reset(&footprint._state);
    footprint._projection = &_projection;
    for (int i = 0; i < 4; ++i)
        footprint._viewport[i] = static_cast<float>(_viewport[i]);
    footprint._any = false;
    footprint._unknown = false;
    footprint._everywhere = false;
    footprint._underStencil = _inStencil;
    footprint._opaque = PixelBox{};
    footprint._clip = DrawFootprint::Clip::None;
    return footprint;
}

void FrameDamage::endCommand()
{
    DrawFootprint& footprint = _footprint;
    if (footprint._unknown)
    {
        _unknown = true;
        return;
    }
    // Under a clipper or scissor a command draws by what they let through: the same command under another
    // clipping is another.
    if (_clipKey != 0)
    {
        footprint.mixValue(_clipKey);
    }
    Record record{XXH3_64bits_digest(&footprint._state), PixelBox{}, footprint._opaque};
    if (footprint._clip != DrawFootprint::Clip::None)
    {
        record.clips = true;
        applyClip(footprint, record.key);
        _records.push_back(record);
        return;
    }
    if (footprint._everywhere)
    {
        record.box = _whole;
    }
    else if (footprint._any)
    {
        // Clamped before the conversion: a point far off screen stays a valid int.
        const auto clampTo = [](float value, int low, int high)
        { return static_cast<int>(std::min(std::max(value, static_cast<float>(low)), static_cast<float>(high))); };
        record.box.x0 = clampTo(std::floor(footprint._low[0]) - kMargin, _whole.x0, _whole.x1);
        record.box.y0 = clampTo(std::floor(footprint._low[1]) - kMargin, _whole.y0, _whole.y1);
        record.box.x1 = clampTo(std::ceil(footprint._high[0]) + kMargin, _whole.x0, _whole.x1);
        record.box.y1 = clampTo(std::ceil(footprint._high[1]) + kMargin, _whole.y0, _whole.y1);
    }
    cutToClip(record);
    _records.push_back(record);
}

void FrameDamage::applyClip(const DrawFootprint& footprint, uint64_t key)
{
    switch (footprint._clip)
    {
    case DrawFootprint::Clip::Scissor:
        _footprint._scissorOn = footprint._newScissorOn;
        _footprint._scissor = footprint._newScissor;
        break;
    case DrawFootprint::Clip::Shape:
    {
        // The content shows only inside its shape where the shape marks a bit of its own; inverted, or past
        // the stencil's bits, it may show anywhere.
        const int bits = std::min(StencilClipping::getStencilBits(), 31);
        const bool cuts = !footprint._inverted && static_cast<int>(_stencils.size()) < bits;
        _stencils.push_back({key, PixelBox{}, true, cuts});
        break;
    }
    case DrawFootprint::Clip::Content:
        if (!_stencils.empty())
            _stencils.back().inShape = false;
        break;
    case DrawFootprint::Clip::End:
        if (!_stencils.empty())
            _stencils.pop_back();
        break;
    case DrawFootprint::Clip::None:
        break;
    }
    _inStencil = !_stencils.empty();
    _stencilCuts = false;
    _stencilCut = _whole;
    uint64_t clipKey = 0;
    if (_footprint._scissorOn)
    {
        clipKey = XXH3_64bits(&_footprint._scissor, sizeof(_footprint._scissor)) | 1;
    }
    for (const Stencil& stencil : _stencils)
    {
        const uint64_t parts[3] = {clipKey, stencil.key, stencil.inShape ? 1u : 0u};
        clipKey = XXH3_64bits(parts, sizeof(parts)) | 1;
        if (!stencil.inShape && stencil.cuts)
        {
            _stencilCuts = true;
            _stencilCut = cutBox(_stencilCut, stencil.shape);
        }
    }
    _clipKey = clipKey;
}

void FrameDamage::cutToClip(Record& record)
{
    if (_footprint._scissorOn)
    {
        record.box = cutBox(record.box, _footprint._scissor);
        record.opaque = cutBox(record.opaque, _footprint._scissor);
    }
    if (!_inStencil)
        return;
    // Under a stencil test nothing is sure to be painted over.
    record.opaque = PixelBox{};
    Stencil& innermost = _stencils.back();
    if (innermost.inShape)
        innermost.shape.unite(record.box);
    else if (_stencilCuts)
        record.box = cutBox(record.box, _stencilCut);
}

void FrameDamage::gatherChanged(const Record* before, size_t beforeCount, const Record* now, size_t nowCount)
{
    // Walks both lists, pairing equal records in order; a record with no equal one a little ahead in the
    // other list is changed. Whatever pairs up this way runs in the same order in both frames, which is all
    // the kept pixels need.
    constexpr size_t kLookAhead = 48;
    _changed.clear();
    _occluders.clear();
    size_t i = 0;
    size_t j = 0;
    while (i < beforeCount && j < nowCount && !_pastWhole)
    {
        if (before[i] == now[j])
        {
            if (!now[j].opaque.empty())
            {
                _occluders.push_back({now[j].opaque, i, j});
            }
            ++i;
            ++j;
            continue;
        }
        size_t skipBefore = 0; // records of the frame before to pass over until one equals now[j]
        while (skipBefore < kLookAhead && i + skipBefore < beforeCount && !(before[i + skipBefore] == now[j]))
            ++skipBefore;
        size_t skipNow = 0;
        while (skipNow < kLookAhead && j + skipNow < nowCount && !(now[j + skipNow] == before[i]))
            ++skipNow;
        const bool foundBefore = i + skipBefore < beforeCount && skipBefore < kLookAhead;
        const bool foundNow = j + skipNow < nowCount && skipNow < kLookAhead;
        if (foundBefore && (!foundNow || skipBefore <= skipNow))
        {
            // Gone from this frame.
            for (size_t k = 0; k < skipBefore; ++k)
                noteChanged(before, i + k, true);
            i += skipBefore;
        }
        else if (foundNow)
        {
            // New in this frame.
            for (size_t k = 0; k < skipNow; ++k)
                noteChanged(now, j + k, false);
            j += skipNow;
        }
        else
        {
            noteChanged(before, i++, true);
            noteChanged(now, j++, false);
        }
    }
    for (; i < beforeCount && !_pastWhole; ++i)
        noteChanged(before, i, true);
    for (; j < nowCount && !_pastWhole; ++j)
        noteChanged(now, j, false);
}

void FrameDamage::noteChanged(const Record* list, size_t index, bool before)
{
    if (!list[index].box.empty())
    {
        _changed.push_back({list[index].box, before, index});
        // With nothing to hide it later, a change found is drawn: its cells may already make the frame whole.
        if (_cellsAsFound && !findChanged(list[index].box))
            _pastWhole = true;
    }
}

bool FrameDamage::addUnhidden()
{
    // A record alike in both frames, drawn after the changed one in its frame, that paints over whatever is
    // below, shows the same pixels in both frames wherever it paints: those need no drawing for the change.
    // (What comes after it there is alike too, or changed and in a box of its own.)
    for (const Changed& changed : _changed)
    {
        _pieces.assign(1, changed.box);
        for (const Occluder& occluder : _occluders)
        {
            const size_t place = changed.before ? occluder.before : occluder.now;
            if (place <= changed.index)
            {
                continue;
            }
            _cut.clear();
            for (const PixelBox& piece : _pieces)
                appendOutside(piece, occluder.opaque, _cut);
            _pieces.swap(_cut);
            if (_pieces.empty())
                break;
        }
        for (const PixelBox& piece : _pieces)
        {
            if (!findChanged(piece))
                return false;
        }
    }
    return true;
}

namespace
{

PixelBox unionOf(const PixelBox& a, const PixelBox& b)
{
    PixelBox both = a;
    both.unite(b);
    return both;
}

// Each box costs its pixels and, for every command that reaches it, a draw of its own: about as much as
// this many pixels on a software rasterizer.
constexpr int64_t kBoxCostPixels = 4000;

// Past four fifths of the framebuffer's pixels, counting each box's cost, the whole frame is cheaper: its
// clear is a fill, the boxes' one a drawn rectangle.
bool costsMoreThanWhole(int64_t cost, const PixelBox& whole)
{
    return cost * 5 > whole.area() * 4;
}

int64_t costOf(const std::vector<PixelBox>& boxes)
{
    int64_t cost = 0;
    for (const PixelBox& box : boxes)
        cost += box.area() + kBoxCostPixels;
    return cost;
}

// Changed pixels are counted as they are found in cells of this many pixels a side: a bound on how many
// must be drawn that costs a few word operations per box, however many boxes there are.
constexpr int kCell = 4;

// Up to this many changed boxes are gathered by weighing pairs of boxes, which takes time growing with the
// square of their number and more; beyond it, from the cells, in time growing with the boxes and the cells.
constexpr size_t kPairedBoxes = FrameDamage::kMaxBoxes;

int cellsAcross(int pixels, int cell)
{
    return (pixels + cell - 1) / cell;
}

size_t wordsPerRow(int columns)
{
    return static_cast<size_t>((columns + 63) / 64);
}

// The first column at or after `from` whose bit is `set`; `columns` when none.
int findCell(const uint64_t* row, int from, int columns, bool set)
{
    while (from < columns)
    {
        const int word = from / 64;
        uint64_t bits = set ? row[word] : ~row[word];
        bits &= ~uint64_t{0} << (from % 64);
        if (bits != 0)
            return std::min(word * 64 + __builtin_ctzll(bits), columns);
        from = (word + 1) * 64;
    }
    return columns;
}

} // namespace

int64_t FrameDamage::markCells(const PixelBox& box, int cell, std::vector<uint64_t>& rows) const
{
    const size_t words = wordsPerRow(cellsAcross(_whole.x1 - _whole.x0, cell));
    const int c0 = (box.x0 - _whole.x0) / cell;
    const int c1 = cellsAcross(box.x1 - _whole.x0, cell);
    const int r0 = (box.y0 - _whole.y0) / cell;
    const int r1 = cellsAcross(box.y1 - _whole.y0, cell);
    int64_t added = 0;
    for (int r = r0; r < r1; ++r)
    {
        uint64_t* row = &rows[static_cast<size_t>(r) * words];
        for (int word = c0 / 64; word <= (c1 - 1) / 64; ++word)
        {
            const int low = std::max(c0 - word * 64, 0);
            const int high = std::min(c1 - word * 64, 64);
            const uint64_t mask =
                (high == 64 ? ~uint64_t{0} : (uint64_t{1} << high) - 1) & (~uint64_t{0} << low);
            added += __builtin_popcountll(mask & ~row[word]);
            row[word] |= mask;
        }
    }
    return added;
}

bool FrameDamage::boxesOfCells(const std::vector<uint64_t>& rows, int cell, size_t limit,
                               std::vector<PixelBox>& out)
{
    // Runs of set cells in a row that repeat exactly in the rows below grow into one box; any other run
    // starts a box. Each cell is in one run and each run in one box: the boxes cover the cells, apart.
    const int columns = cellsAcross(_whole.x1 - _whole.x0, cell);
    const int rowCount = cellsAcross(_whole.y1 - _whole.y0, cell);
    const size_t words = wordsPerRow(columns);
    out.clear();
    _runs.clear();
    const auto close = [&](const Run& run, int row)
    {
        out.push_back(PixelBox{_whole.x0 + run.begin * cell, _whole.y0 + run.firstRow * cell,
                               std::min(_whole.x0 + run.end * cell, _whole.x1),
                               std::min(_whole.y0 + row * cell, _whole.y1)});
        return out.size() <= limit;
    };
    for (int r = 0; r <= rowCount; ++r)
    {
        _nextRuns.clear();
        size_t open = 0;
        for (int begin = r < rowCount ? findCell(&rows[static_cast<size_t>(r) * words], 0, columns, true)
                                      : columns;
             begin < columns;)
        {
            const uint64_t* row = &rows[static_cast<size_t>(r) * words];
            const int end = findCell(row, begin, columns, false);
            for (; open < _runs.size() && _runs[open].begin < begin; ++open)
            {
                if (!close(_runs[open], r))
                    return false;
            }
            if (open < _runs.size() && _runs[open].begin == begin && _runs[open].end == end)
            {
                _nextRuns.push_back(_runs[open++]);
            }
            else
            {
                if (open < _runs.size() && _runs[open].begin == begin && !close(_runs[open++], r))
                    return false;
                _nextRuns.push_back(Run{begin, end, r});
            }
            begin = findCell(row, end, columns, true);
        }
        for (; open < _runs.size(); ++open)
        {
            if (!close(_runs[open], r))
                return false;
        }
        _runs.swap(_nextRuns);
    }
    return true;
}

void FrameDamage::settleByCells()
{
    // From the finest cells to coarser ones (fewer boxes, more pixels), the cheapest set of few enough boxes.
    const int width = _whole.x1 - _whole.x0;
    const int height = _whole.y1 - _whole.y0;
    int64_t bestCost = INT64_MAX;
    _boxes.clear();
    for (int cell = kCell;; cell *= 2)
    {
        const std::vector<uint64_t>* rows = &_cells;
        if (cell != kCell)
        {
            _coarseCells.assign(
                static_cast<size_t>(cellsAcross(height, cell)) * wordsPerRow(cellsAcross(width, cell)), 0);
            for (const PixelBox& box : _found)
                markCells(box, cell, _coarseCells);
            rows = &_coarseCells;
        }
        if (boxesOfCells(*rows, cell, kMaxBoxes, _settled))
        {
            const int64_t cost = costOf(_settled);
            if (cost >= bestCost)
                break;
            bestCost = cost;
            _boxes.swap(_settled);
        }
        if (cell >= width && cell >= height)
            break;
    }
}

bool FrameDamage::findChanged(const PixelBox& box)
{
    if (box.empty())
        return true;
    _found.push_back(box);
    _cellsCovered += markCells(box, kCell, _cells);
    // The cells hold every changed pixel and less than a cell more at each edge: past the whole frame's cost
    // with them, the boxes would cost about as much, and the frame is drawn whole before they are sought.
    return !costsMoreThanWhole(std::min(_cellsCovered * kCell * kCell, _whole.area()) + kBoxCostPixels,
                               _whole);
}

void FrameDamage::addChanged(const PixelBox& box)
{
    if (box.empty())
        return;
    // Two boxes become one when their union covers no pixel more than the two.
    for (PixelBox& kept : _boxes)
    {
        const PixelBox both = unionOf(kept, box);
        if (both.area() <= kept.area() + box.area())
        {
            kept = both;
            return;
        }
    }
    _boxes.push_back(box);
}

void FrameDamage::makeDisjoint()
{
    // Each box loses what earlier ones cover: the same pixels, each in one box.
    _settled.clear();
    for (const PixelBox& box : _boxes)
    {
        _pieces.assign(1, box);
        for (const PixelBox& earlier : _settled)
        {
            _cut.clear();
            for (const PixelBox& piece : _pieces)
                appendOutside(piece, earlier, _cut);
            _pieces.swap(_cut);
            if (_pieces.empty())
                break;
        }
        _settled.insert(_settled.end(), _pieces.begin(), _pieces.end());
    }
    _boxes.swap(_settled);
}

void FrameDamage::settleBoxes()
{
    makeDisjoint();
    while (_boxes.size() > 1)
    {
        // The pair whose union wastes least becomes one, taking in whatever it then overlaps, so that the
        // boxes stay apart and grow fewer: while that wastes nothing, and while there are more than the
        // renderer takes. (Unions that waste a little cost more than the boxes they save: what they
        // take in grows them further.)
        size_t bestI = 0;
        size_t bestJ = 1;
        int64_t bestWaste = INT64_MAX;
        for (size_t i = 0; i < _boxes.size(); ++i)
        {
            for (size_t j = i + 1; j < _boxes.size(); ++j)
            {
                const int64_t waste = unionOf(_boxes[i], _boxes[j]).area() - _boxes[i].area() - _boxes[j].area();
                if (waste < bestWaste)
                {
                    bestWaste = waste;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        if (_boxes.size() <= kMaxBoxes && bestWaste > 0)
        {
            break;
        }
        PixelBox merged = unionOf(_boxes[bestI], _boxes[bestJ]);
        _boxes.erase(_boxes.begin() + static_cast<std::ptrdiff_t>(bestJ));
        _boxes.erase(_boxes.begin() + static_cast<std::ptrdiff_t>(bestI));
        for (bool grew = true; grew;)
        {
            grew = false;
            for (size_t k = 0; k < _boxes.size(); ++k)
            {
                if (_boxes[k].intersects(merged))
                {
                    merged.unite(_boxes[k]);
                    _boxes.erase(_boxes.begin() + static_cast<std::ptrdiff_t>(k));
                    grew = true;
                    break;
                }
            }
        }
        _boxes.push_back(merged);
    }
}

const std::vector<PixelBox>& FrameDamage::finishFrame(bool kept)
{
    _mainCount = _records.size();
    _boxes.clear();
    if (_restFrames > 0)
    {
        --_restFrames;
        _rested = true;
        _boxes.push_back(_whole);
        return _boxes;
    }
    if (!kept || !_previousValid || _unknown || _stateKey != _previousStateKey)
    {
        _boxes.push_back(_whole);
        return _boxes;
    }
    _found.clear();
    _cellsCovered = 0;
    _cells.assign(static_cast<size_t>(cellsAcross(_whole.y1 - _whole.y0, kCell)) *
                      wordsPerRow(cellsAcross(_whole.x1 - _whole.x0, kCell)),
                  0);
    // Only a picture that paints over what is below, in both frames, hides a change.
    _cellsAsFound =
        std::none_of(_previous.begin(), _previous.begin() + static_cast<std::ptrdiff_t>(_previousMainCount),
                     [](const Record& record) { return !record.opaque.empty(); });
    _pastWhole = false;
    gatherChanged(_previous.data(), _previousMainCount, _records.data(), _records.size());
    bool whole = _pastWhole || (!_cellsAsFound && !addUnhidden());
    // Later renders draw over the whole framebuffer, which must hold this frame's pixels below them there.
    for (size_t k = _previousMainCount; k < _previous.size() && !whole; ++k)
        whole = !findChanged(_previous[k].box);
    if (whole)
    {
        drawWholeForChanges();
        return _boxes;
    }
    if (_found.size() <= kPairedBoxes)
    {
        for (const PixelBox& box : _found)
            addChanged(box);
        settleBoxes();
    }
    else
    {
        settleByCells();
    }
    if (_boxes.empty() ? !_found.empty() : costsMoreThanWhole(costOf(_boxes), _whole))
    {
        drawWholeForChanges();
        return _boxes;
    }
    _busyFrames = 0;
    return _boxes;
}

void FrameDamage::drawWholeForChanges()
{
    _boxes.assign(1, _whole);
    // One or two such frames rest nothing (a burst, and the frame that undoes it); more in a row rest 1, 3,
    // 7, 15, then 30 frames: a swarm's frames are described about one in 16.
    constexpr int kMostRestFrames = 30;
    _busyFrames = std::min(_busyFrames + 1, 7);
    _restFrames = std::min((1 << std::max(_busyFrames - 2, 0)) - 1, kMostRestFrames);
}

namespace
{

// Opaque pictures smaller than this share of the framebuffer are not looked for (each command is tested
// against every one drawn after it); nor more than so many.
constexpr int64_t kHidingShare = 32;
constexpr size_t kMaxHiding = 8;
// A whole frame is cut around a picture that covers at least this share of it, and hides at least this
// share of it below.
constexpr int64_t kSplitShare = 4;
constexpr int64_t kSplitHidden = 8;

bool holds(const PixelBox& outer, const PixelBox& inner)
{
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

} // namespace

bool FrameDamage::findHiding()
{
    _hiding.clear();
    _hidingAt.clear();
    _hidingAfter.assign(_records.size(), 0);
    // A rested frame has no records to go by.
    if (_unknown || _rested)
    {
        return false;
    }
    const int64_t least = _whole.area() / kHidingShare;
    for (size_t end = _records.size(); end > 0;)
    {
        size_t first = end - 1;
        const PixelBox opaque = tiledBefore(end, first);
        if (opaque.area() >= least)
        {
            _hiding.push_back(opaque);
            _hidingAt.push_back(first);
        }
        end = first;
    }
    // Only the largest few are kept (each command is tested against every one drawn after it): many
    // buttons must not push a window's panel out.
    if (_hiding.size() > kMaxHiding)
    {
        _hidingAreas.clear();
        for (const PixelBox& box : _hiding)
        {
            _hidingAreas.push_back(box.area());
        }
        std::nth_element(_hidingAreas.begin(), _hidingAreas.begin() + (kMaxHiding - 1), _hidingAreas.end(),
                         std::greater<int64_t>());
        const int64_t least8 = _hidingAreas[kMaxHiding - 1];
        size_t larger = 0;
        for (const PixelBox& box : _hiding)
        {
            larger += box.area() > least8 ? 1 : 0;
        }
        size_t equalLeft = kMaxHiding - larger;
        size_t kept = 0;
        for (size_t k = 0; k < _hiding.size(); ++k)
        {
            const int64_t area = _hiding[k].area();
            if (area > least8 || (area == least8 && equalLeft > 0))
            {
                if (area == least8)
                {
                    --equalLeft;
                }
                _hiding[kept] = _hiding[k];
                _hidingAt[kept] = _hidingAt[k];
                ++kept;
            }
        }
        _hiding.resize(kept);
        _hidingAt.resize(kept);
    }
    // The pictures are in the order found, the last drawn first.
    size_t after = 0;
    for (size_t i = _records.size(); i-- > 0;)
    {
        while (after < _hidingAt.size() && _hidingAt[after] > i)
        {
            ++after;
        }
        _hidingAfter[i] = static_cast<uint8_t>(after);
    }
    return !_hiding.empty();
}

PixelBox FrameDamage::tiledBefore(size_t end, size_t& first) const
{
    // Pieces drawn one after another that never overlap and fill their bounds exactly (a nine-slice's, a
    // grid's) paint over the whole bounds together, after whatever was drawn before the first of them. Of
    // each piece only its own box counts: what is drawn between them is not hidden by the others.
    constexpr size_t kMostPieces = 16;
    PixelBox tiled = _records[end - 1].opaque;
    PixelBox bounds = tiled;
    int64_t area = tiled.area();
    for (size_t i = end - 1; i-- > 0 && end - i <= kMostPieces;)
    {
        const PixelBox& piece = _records[i].opaque;
        if (piece.empty())
        {
            break;
        }
        bool overlaps = false;
        for (size_t k = i + 1; k < end && !overlaps; ++k)
        {
            overlaps = piece.intersects(_records[k].opaque);
        }
        if (overlaps)
        {
            break;
        }
        bounds.unite(piece);
        area += piece.area();
        if (area == bounds.area())
        {
            tiled = bounds;
            first = i;
        }
    }
    return tiled;
}

bool FrameDamage::hiddenIn(size_t index, const PixelBox& box) const
{
    if (index >= _hidingAfter.size() || _hidingAfter[index] == 0)
    {
        return false;
    }
    const PixelBox reach = cutBox(_records[index].box, box);
    if (reach.empty())
    {
        return false;
    }
    for (size_t k = 0; k < _hidingAfter[index]; ++k)
    {
        if (holds(_hiding[k], reach))
        {
            return true;
        }
    }
    return false;
}

bool FrameDamage::splitAroundHiding(std::vector<PixelBox>& boxes) const
{
    // The picture that hides the most of what is drawn before it: not the largest, which is often the
    // scene's own background with nothing below, while a window's panel over it hides the whole scene.
    size_t best = _hiding.size();
    int64_t bestHidden = 0;
    for (size_t k = 0; k < _hiding.size(); ++k)
    {
        if (_hiding[k].area() * kSplitShare < _whole.area())
        {
            continue;
        }
        // A command held whole by a picture is left out of a whole frame anyway.
        int64_t hidden = 0;
        for (size_t i = 0; i < _hidingAt[k]; ++i)
        {
            if (!hiddenIn(i, _whole))
            {
                hidden += cutBox(_records[i].box, _hiding[k]).area();
            }
        }
        if (hidden > bestHidden)
        {
            best = k;
            bestHidden = hidden;
        }
    }
    // Only where it hides enough: each box costs every command that reaches it a draw of its own.
    if (best == _hiding.size() || bestHidden * kSplitHidden < _whole.area())
    {
        return false;
    }
    boxes.clear();
    boxes.push_back(_hiding[best]);
    appendOutside(_whole, _hiding[best], boxes);
    return true;
}

const std::vector<PixelBox>& FrameDamage::endFrame()
{
    if (!drawsWhole())
    {
        if (_unknown)
        {
            _boxes.assign(1, _whole);
        }
        else if (_records.size() > _mainCount)
        {
            // Each later command reached its box: what of it the boxes leave out is redrawn too.
            for (size_t k = _mainCount; k < _records.size(); ++k)
            {
                if (!_records[k].box.empty())
                    _boxes.push_back(_records[k].box);
            }
            makeDisjoint();
        }
    }
    _previous.swap(_records);
    _records.clear();
    _previousMainCount = _mainCount;
    _previousStateKey = _stateKey;
    _previousValid = !_unknown && !_rested;
    _rested = false;
    return _boxes;
}

} // namespace engine
