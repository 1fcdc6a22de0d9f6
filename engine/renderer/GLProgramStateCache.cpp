/*
 * Maps each program's address to the one state shared by its users, creating the state on the
 * first request and returning the same pointer afterwards. Callers that want to keep a state
 * beyond the cache have to retain it.
 */
#include "engine/renderer/GLProgramStateCache.h"

#include "engine/renderer/GLProgramState.h"

#include <new>

namespace engine
{

namespace
{
GLProgramStateCache* s_instance = nullptr;
}

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (s_instance == nullptr)
    {
        s_instance = new (std::nothrow) GLProgramStateCache();
    }
    return s_instance;
}

void GLProgramStateCache::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

GLProgramStateCache::GLProgramStateCache() = default;

GLProgramStateCache::~GLProgramStateCache()
{
    for (auto& entry : _glProgramStates)
    {
        // Gives up only the cache's reference; a state retained elsewhere lives on.
        entry.second->release();
    }
    _glProgramStates.clear();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    if (program == nullptr)
    {
        return nullptr;
    }
    auto it = _glProgramStates.find(program);
    if (it != _glProgramStates.end())
    {
        return it->second;
    }
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (state == nullptr)
    {
        return nullptr;
    }
    // Also retains the program, so its address cannot pass to another program while the state
    // holds it.
    state->init(program);
    // The map keeps the creation reference.
    _glProgramStates.emplace(program, state);
    return state;
}

} // namespace engine
