#pragma once

#include <map>
#include <string>

#include "engine/core/Ref.h"

namespace layoutreader
{

class NodeLoader;

// Class name to loader. The first loader registered under a name serves every later read.
class NodeLoaderLibrary : public engine::Ref
{
public:
    // The process-wide library, filled with the engine's loaders on first use; lives until the process ends.
    static NodeLoaderLibrary* getInstance();
    // A new library with the engine's loaders, autoreleased.
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();
    // A new empty library, autoreleased.
    static NodeLoaderLibrary* library();

    NodeLoaderLibrary() = default;
    ~NodeLoaderLibrary() override;

    void registerDefaultNodeLoaders();
    // Keeps a reference to the loader unless the name is taken (the existing entry stays).
    void registerNodeLoader(const char* className, NodeLoader* nodeLoader);
    NodeLoader* getNodeLoader(const char* className) const;
    void purge(bool releaseNodeLoaders);

private:
    std::map<std::string, NodeLoader*> _nodeLoaders;
};

} // namespace layoutreader
