/*
 * Hands out small integer ids for loaded files and has the sound engine fill or empty the buffer
 * behind each.
 */
#include "engine/audio/ios/CDBufferManager.h"

#include "engine/audio/ios/CDSoundEngine.h"

CDBufferManager::CDBufferManager(CDSoundEngine* soundEngine) : _soundEngine(soundEngine)
{
    _loadedBuffers.reserve(64);
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end())
        return found->second;
    if (!create || !_soundEngine)
        return -1;
    int soundId = 0;
    // Example: two files get 0 and 1; after the first is released, the next new file gets 0, and
    // the one after that 2.
    if (!_freedBuffers.empty())
    {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    }
    else
    {
        soundId = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(soundId, filePath))
    {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    // The id goes back for reuse and the path is not recorded, so the next request tries the load
    // again.
    _freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath)
{
    auto found = _loadedBuffers.find(filePath);
    if (found == _loadedBuffers.end())
        return;
    const int soundId = found->second;
    if (_soundEngine)
        _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(found);
    _freedBuffers.push_back(soundId);
}
