#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CDSoundEngine;

// Maps file paths to the sound engine's sound ids, loading on demand; ids given back are reused last in,
// first out.
class CDBufferManager
{
public:
    explicit CDBufferManager(CDSoundEngine* soundEngine);

    // The path's sound id, loading it when `create` is set; −1 when unknown or the load failed.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    CDSoundEngine* _soundEngine;
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    int _nextBufferId = 0;
};
