#pragma once

#include <unordered_map>

namespace engine
{

class GLProgram;
class GLProgramState;

// One shared program state per program, so that nodes using the same program reach the same material id
// and batch together. The cache owns the states it hands out.
class GLProgramStateCache
{
public:
    // Null only when the first allocation fails; the next call tries again.
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    // The cached state of that program, created on the first request; null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);

    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

private:
    GLProgramStateCache();
    ~GLProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace engine
