#include "engine/renderer/ScreenFrames.h"

#include "engine/director/Director.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/WorkCounter.h"

#include <algorithm>

namespace engine
{

namespace
{

GL::PixelRect rectOf(const PixelBox& box)
{
    return {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
}

} // namespace

ScreenFrames::ScreenFrames(Renderer& renderer, int batchIndices)
    : _renderer(renderer), _batchIndices(static_cast<size_t>(batchIndices))
{
}

ScreenFrames::~ScreenFrames()
{
    if (_boxIndexBuffer != 0)
    {
        glDeleteBuffers(1, &_boxIndexBuffer);
    }
}

// ---------------------------------------------------------------------------------------------------------
// A frame

void ScreenFrames::beginFrame(bool kept, int framebufferWidth, int framebufferHeight)
{
    _state = State::Pending;
    _kept = kept;
    _unknown = false;
    _framebufferWidth = framebufferWidth;
    _framebufferHeight = framebufferHeight;
}

void ScreenFrames::endFrame()
{
    if (_state == State::None)
    {
        return;
    }
    if (_state == State::Pending)
    {
        // Nothing was rendered this frame: it is drawn as a frame without commands.
        _renderer.render();
    }
    if (_scissored)
    {
        GL::clearFrameBox();
        _scissored = false;
    }
    _frameBoxes = _damage.endFrame();
    _state = State::None;
}

void ScreenFrames::drawsWholeFrame(int framebufferWidth, int framebufferHeight)
{
    _damage.forget();
    _frameBoxes.assign(1, PixelBox{0, 0, framebufferWidth, framebufferHeight});
}

const std::vector<GL::PixelRect>& ScreenFrames::getRedrawnRects()
{
    _frameRects.clear();
    for (const PixelBox& box : _frameBoxes)
    {
        _frameRects.push_back(rectOf(box));
    }
    return _frameRects;
}

void ScreenFrames::prepareBoxClear()
{
    GL::blendFunc(GL_ONE, GL_ZERO);
    _boxClear.prepare();
}

// ---------------------------------------------------------------------------------------------------------
// A render: its commands described, then drawn in the boxes

void ScreenFrames::describeRender(bool transparent)
{
    _opens = _state == State::Pending;
    if (_opens)
    {
        _state = State::Drawing;
        describeFrameStart();
    }
    else if (_state == State::Drawing)
    {
        // Commands of a later render in the frame: described too, so that its end can tell whether they
        // match.
        describeRenderQueue(0, 0);
    }
    if (_state == State::Drawing && (transparent || _unknown))
    {
        _damage.beginCommand().markUnknown();
        _damage.endCommand();
    }
    if (_opens)
    {
        _frameBoxes = _damage.finishFrame(_kept);
        // What large opaque pictures hide is not drawn: a whole frame is drawn in the boxes around the one
        // that hides the most, so that what lies below it goes only to those. (Only the frame's first render
        // is drawn in boxes; later ones come after every picture that could hide them.)
        _hides = !_drawsAllNext && _damage.findHiding();
        _drawsAllNext = false;
        _splitWhole = _hides && _damage.drawsWhole() && _damage.splitAroundHiding(_frameBoxes);
    }
}

void ScreenFrames::beginDrawing()
{
    _describedCommand = 0;
    if (_opens && (!_damage.drawsWhole() || _splitWhole))
    {
        if (_splitWhole)
        {
            Renderer::clearFramebuffer();
        }
        else
        {
            clearBoxes();
        }
        // One walk over the commands; each draw goes to every box it reaches, under that box's scissor. The
        // boxes never overlap, so each pixel still sees the commands in their order, and the driver's state
        // changes once a command instead of once a command and box.
        _boxProjection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
        _boxWindows.clear();
        for (const PixelBox& box : _frameBoxes)
        {
            _boxWindows.push_back(ClipWindow::ofPixels(box, _damage.viewport()));
        }
        static_assert(FrameDamage::kMaxBoxes < 64, "a box is a bit of a word");
        _allBoxes = (uint64_t{1} << _frameBoxes.size()) - 1;
        _scissored = true;
        _scissorBox = -1;
        if (!_frameBoxes.empty())
        {
            useBox(0);
        }
        _inBoxes = true;
        return;
    }
    if (_opens)
    {
        Renderer::clearFramebuffer();
    }
    else if (_scissored)
    {
        // A later render of a frame drawn in boxes draws over the whole framebuffer, which holds this
        // frame's pixels below it everywhere (see FrameDamage).
        GL::clearFrameBox();
        _scissored = false;
    }
    // At the frame's first render a command wholly under a later opaque picture is left out; a later
    // render's commands are drawn after all of those, and never are.
    _skipsHidden = _opens && _hides;
}

void ScreenFrames::endDrawing()
{
    _inBoxes = false;
    _skipsHidden = false;
    _boxWindow = ClipWindow();
}

void ScreenFrames::clearBoxes()
{
    // Depth and stencil are left to the frame's first depth test, if one comes (a later render's), where
    // none runs now: a clipper clears its stencil bit in every box before it marks its shape. The boxes
    // then take one draw.
    if (!GL::isDepthTesting())
    {
        GL::clearDepthBeforeItsTest();
        GL::setScissorTest(false);
        GL::blendFunc(GL_ONE, GL_ZERO);
        if (_boxClear.clear(_frameBoxes, _damage.viewport()))
        {
            int64_t pixels = 0;
            for (const PixelBox& box : _frameBoxes)
            {
                pixels += box.area();
            }
            WorkCounter::countClearedPixels(pixels);
            return;
        }
    }
    for (const PixelBox& box : _frameBoxes)
    {
        GL::setFrameBox(rectOf(box));
        _scissored = true;
        Renderer::clearFramebuffer();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Describing the commands

void ScreenFrames::describeFrameStart()
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // What every command draws over: the clear values and the depth test's state.
    GLfloat state[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, state);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &state[4]);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    state[5] = static_cast<GLfloat>(stencil);
    state[6] = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE ? 1.0f : 0.0f;
    // Under a depth test a picture drawn without blending may still leave pixels as they were.
    _opaqueHides = state[6] == 0.0f;
    // The framebuffer drawn into is part of the state; through a scissor of someone else's nothing can be
    // told.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    state[7] = static_cast<GLfloat>(framebuffer);
    _unknown = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    const uint64_t stateKey = XXH3_64bits(state, sizeof(state));
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    _damage.beginFrame(projection, viewport, _framebufferWidth, _framebufferHeight, stateKey);
    if (_damage.describes())
    {
        describeRenderQueue(0, 0);
    }
}

void ScreenFrames::describeMaterial(DrawFootprint& footprint, const MaterialCommand& command)
{
    GLProgramState* state = command.getGLProgramState();
    GLProgram* program = state != nullptr ? state->getGLProgram() : nullptr;
    // Uniform values of the node's own are not read here: such a command's frame is drawn whole. Those set
    // on the program for every draw of it are.
    if (program == nullptr || state->getUniformCount() > 0)
    {
        footprint.markUnknown();
        return;
    }
    footprint.mixValue(state);
    footprint.mixTexture(command.getTextureID());
    footprint.mixSharedUniforms(*program);
    footprint.mixDrawing(*program, command.getBlendType(), command.getModelView());
}

void ScreenFrames::describeRenderQueue(int queueID, int depth)
{
    for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group)
    {
        const auto bucket = static_cast<RenderQueue::QueueGroup>(group);
        const std::vector<RenderCommand*>& commands = _renderer.getRenderQueue(queueID).getSubQueue(bucket);
        for (RenderCommand* command : commands)
        {
            if (command->getType() == RenderCommand::Type::GROUP_COMMAND)
            {
                const int groupID = static_cast<GroupCommand*>(command)->getRenderQueueID();
                if (groupID > 0 && groupID < _renderer.getRenderQueueCount() &&
                    depth < Renderer::MAX_GROUP_DEPTH)
                {
                    describeRenderQueue(groupID, depth + 1);
                }
                continue;
            }
            DrawFootprint& footprint = _damage.beginCommand();
            footprint.mixValue(command->getType());
            switch (command->getType())
            {
            case RenderCommand::Type::QUAD_COMMAND:
            {
                const auto* quads = static_cast<QuadCommand*>(command);
                describeMaterial(footprint, *quads);
                if (quads->getQuads() != nullptr && quads->getQuadCount() > 0)
                {
                    const size_t bytes =
                        sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(quads->getQuadCount());
                    footprint.mix(quads->getQuads(), bytes);
                    footprint.addPoints(quads->getModelView(), &quads->getQuads()->tl.vertices.x,
                                        sizeof(V3F_C4B_T2F), static_cast<size_t>(quads->getQuadCount()) * 4,
                                        3);
                    // A picture drawn without blending by the plain sprite program replaces what is below.
                    if (_opaqueHides && quads->getQuadCount() == 1 &&
                        quads->getBlendType() == BlendFunc::DISABLE &&
                        _renderer.drawsWithSpriteProgram(quads))
                    {
                        const V3F_C4B_T2F_Quad& quad = *quads->getQuads();
                        const float corners[4][3] = {
                            {quad.tl.vertices.x, quad.tl.vertices.y, quad.tl.vertices.z},
                            {quad.bl.vertices.x, quad.bl.vertices.y, quad.bl.vertices.z},
                            {quad.tr.vertices.x, quad.tr.vertices.y, quad.tr.vertices.z},
                            {quad.br.vertices.x, quad.br.vertices.y, quad.br.vertices.z}};
                        footprint.setOpaqueQuad(quads->getModelView(), corners);
                    }
                }
                break;
            }
            case RenderCommand::Type::TRIANGLES_COMMAND:
            {
                const auto* triangles = static_cast<TrianglesCommand*>(command);
                describeMaterial(footprint, *triangles);
                if (triangles->getVertices() != nullptr && triangles->getVertexCount() > 0)
                {
                    const auto vertices = static_cast<size_t>(triangles->getVertexCount());
                    footprint.mix(triangles->getVertices(), sizeof(V3F_C4B_T2F) * vertices);
                    if (triangles->getIndices() != nullptr && triangles->getIndexCount() > 0)
                    {
                        footprint.mix(triangles->getIndices(),
                                      sizeof(unsigned short) *
                                          static_cast<size_t>(triangles->getIndexCount()));
                    }
                    footprint.addPoints(triangles->getModelView(), &triangles->getVertices()->vertices.x,
                                        sizeof(V3F_C4B_T2F), vertices, 3);
                }
                break;
            }
            case RenderCommand::Type::BATCH_COMMAND:
                static_cast<BatchCommand*>(command)->describe(footprint);
                break;
            case RenderCommand::Type::CUSTOM_COMMAND:
            {
                auto* custom = static_cast<CustomCommand*>(command);
                if (custom->describe)
                {
                    custom->describe(footprint);
                }
                else if (custom->func)
                {
                    footprint.markUnknown();
                }
                break;
            }
            default:
                footprint.markUnknown();
                break;
            }
            _damage.endCommand();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Drawing in the boxes

uint64_t ScreenFrames::boxesReachedByNextCommand()
{
    _commandClips = false;
    if (_describedCommand >= _damage.getCommandCount())
    {
        return _allBoxes;
    }
    const size_t index = _describedCommand++;
    _commandClips = _damage.commandClips(index);
    const PixelBox& reach = _damage.getCommandBox(index);
    uint64_t boxes = 0;
    for (size_t k = 0; k < _frameBoxes.size() && k < 64; ++k)
    {
        if (_frameBoxes[k].intersects(reach) && !(_hides && _damage.hiddenIn(index, _frameBoxes[k])))
        {
            boxes |= uint64_t{1} << k;
        }
    }
    return boxes;
}

void ScreenFrames::useBox(size_t box)
{
    if (_scissorBox != static_cast<int>(box))
    {
        GL::setFrameBox(rectOf(_frameBoxes[box]));
        _scissorBox = static_cast<int>(box);
    }
    _boxWindow = _boxWindows[box];
}

uint64_t ScreenFrames::boxesReached(const V3F_C4B_T2F_Quad& quad) const
{
    const float* p = _boxProjection.m;
    DeviceBox place;
    for (const V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
    {
        const float x = corner->vertices.x;
        const float y = corner->vertices.y;
        const float z = corner->vertices.z;
        place.add(p[0] * x + p[4] * y + p[8] * z + p[12], p[1] * x + p[5] * y + p[9] * z + p[13],
                  p[3] * x + p[7] * y + p[11] * z + p[15]);
    }
    uint64_t boxes = 0;
    for (uint64_t rest = _commandBoxes; rest != 0; rest &= rest - 1)
    {
        const int k = __builtin_ctzll(rest);
        if (_boxWindows[static_cast<size_t>(k)].reaches(place))
        {
            boxes |= uint64_t{1} << k;
        }
    }
    return boxes;
}

const std::vector<ScreenFrames::BoxRange>& ScreenFrames::bindQuadRunInBoxes(uint64_t boxes,
                                                                            const uint64_t* quadBoxes,
                                                                            const GLushort* quadIndices,
                                                                            int quads)
{
    // Every box's list goes up in one upload, then one draw a box.
    _boxIndices.clear();
    _boxRanges.clear();
    for (uint64_t rest = boxes; rest != 0; rest &= rest - 1)
    {
        const int box = __builtin_ctzll(rest);
        const uint64_t bit = uint64_t{1} << box;
        const size_t from = _boxIndices.size();
        for (int q = 0; q < quads; ++q)
        {
            if ((quadBoxes[q] & bit) != 0)
            {
                const GLushort* six = &quadIndices[static_cast<size_t>(q) * 6];
                _boxIndices.insert(_boxIndices.end(), six, six + 6);
            }
        }
        if (_boxIndices.size() > from)
        {
            _boxRanges.push_back({box, static_cast<int>(from), static_cast<int>(_boxIndices.size() - from)});
        }
    }
    if (_boxRanges.empty())
    {
        return _boxRanges;
    }
    if (_boxIndexBuffer == 0)
    {
        glGenBuffers(1, &_boxIndexBuffer);
    }
    // With a vertex array object bound the element buffer binding is its own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _boxIndexBuffer);
    const auto bytes = static_cast<GLsizeiptr>(_boxIndices.size() * sizeof(GLushort));
    if (_boxIndices.size() > _boxIndexCapacity)
    {
        // At least a quarter of the batch's.
        _boxIndexCapacity = std::max<size_t>(_boxIndices.size(), _batchIndices / 4);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_boxIndexCapacity * sizeof(GLushort)),
                     nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, _boxIndices.data());
    return _boxRanges;
}

} // namespace engine
