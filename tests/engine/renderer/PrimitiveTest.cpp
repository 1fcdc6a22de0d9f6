/*
 * Compares the GL calls a primitive issues with its start, count and index type, and checks that a
 * command drawing one is counted in the renderer's statistics. The fixture makes the vertex data
 * the tests draw from; its positions are all zero, because the recorded calls are checked and not
 * the picture. The call log is shared, so it is reset right before a draw that is to be compared.
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Primitive.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/renderer/VertexIndexData.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace engine;

namespace
{

class PrimitiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qxtest::RenderTestContext::ensure());
        VertexBuffer* buffer = VertexBuffer::create(sizeof(float) * 2, 12);
        ASSERT_NE(buffer, nullptr);
        const std::vector<float> positions(24, 0.0f);
        EXPECT_TRUE(buffer->updateVertices(positions.data(), 12, 0));
        // The buffer has room for 12 vertices of two floats. Writing 12 from vertex 0 fills it
        // exactly; writing 12 from vertex 1 would end at 13 and must be refused.
        EXPECT_FALSE(buffer->updateVertices(positions.data(), 12, 1));
        vertices = VertexData::create();
        VertexStreamAttribute stream;
        stream.semantic = GLProgram::VERTEX_ATTRIB_POSITION;
        stream.type = GL_FLOAT;
        stream.size = 2;
        ASSERT_TRUE(vertices->setStream(buffer, stream));
        // This reference keeps the vertex data alive through the test body; TearDown gives it
        // back.
        vertices->retain();
    }
    void TearDown() override { vertices->release(); }

    VertexData* vertices = nullptr;
};

} // namespace

TEST_F(PrimitiveTest, DrawsArraysOrElementsFromTheStart)
{
    Primitive* arrays = Primitive::create(vertices, nullptr, GL_TRIANGLES);
    ASSERT_NE(arrays, nullptr);
    arrays->setStart(3);
    arrays->setCount(6);
    qxtest::glCalls().reset();
    arrays->draw();
    // Without indices, start is the first vertex and count the number of vertices, passed on
    // unchanged.
    EXPECT_EQ(qxtest::glCalls().drawArrays, (std::vector<std::pair<GLint, GLsizei>>{{3, 6}}));

    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 12);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->getSizePerIndex(), 4);
    Primitive* indexed = Primitive::create(vertices, indices, GL_TRIANGLES);
    indexed->setStart(6);
    indexed->setCount(3);
    qxtest::glCalls().reset();
    indexed->draw();
    ASSERT_EQ(qxtest::glCalls().drawElements.size(), 1u);
    // Start counts indices but GL takes a byte offset: 6 indices of 4 bytes give 24.
    EXPECT_EQ(qxtest::glCalls().drawElementsOffsets[0], 24u);
    EXPECT_EQ(qxtest::glCalls().drawElementsTypes[0], static_cast<GLenum>(GL_UNSIGNED_INT));

    // The index buffer may be null, as in the first half, but the vertex data may not.
    EXPECT_EQ(Primitive::create(nullptr, indices, GL_TRIANGLES), nullptr);
}

TEST_F(PrimitiveTest, CommandCountsItsDraw)
{
    Primitive* primitive = Primitive::create(vertices, nullptr, GL_POINTS);
    primitive->setCount(5);
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(state, nullptr);
    PrimitiveCommand command;
    command.init(0.0f, 0, state, BlendFunc::DISABLE, primitive, Mat4::IDENTITY);

    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    // The command is executed directly, without a queue, and still reports to the Director's
    // renderer, so that renderer's figures are zeroed first.
    renderer->clearDrawStats();
    qxtest::glCalls().reset();
    command.execute();
    EXPECT_EQ(qxtest::glCalls().drawArrays.size(), 1u);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 5);
}
