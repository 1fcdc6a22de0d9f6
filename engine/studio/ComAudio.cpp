/*
 * Turns component settings into sound through the one shared audio engine. Music starts inside
 * readData, without waiting for onEnter, while an effect is only preloaded and its path kept for
 * getFile.
 */
#include "engine/studio/ComAudio.h"

#include <new>

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/studio/Autoreleased.h"
#include "engine/studio/ComponentDataSource.h"

namespace studio
{

ComAudio::ComAudio()
{
    _name = "ComAudio";
}

ComAudio* ComAudio::create()
{
    return initAutoreleased(new (std::nothrow) ComAudio());
}

void ComAudio::onExit()
{
    // The audio engine is shared, so this also silences music and effects that other components
    // started.
    audio::SimpleAudioEngine* engine = audio::SimpleAudioEngine::getInstance();
    engine->stopBackgroundMusic(true);
    engine->stopAllEffects();
}

bool ComAudio::readData(void* data)
{
    ComponentSettings settings;
    if (!settings.read(static_cast<ComponentDataSource*>(data), 4))
    {
        return false;
    }
    if (!settings.hasClassName || !settings.hasFileData || !settings.hasPath || settings.resourceType != 0)
    {
        return false;
    }
    setName(settings.componentName());
    // Compact settings with no file or a class that plays nothing still give a usable (silent) component;
    // JSON settings do not.
    const bool usableWhenSilent = !settings.fromJson;
    if (settings.path.empty())
    {
        return usableWhenSilent;
    }
    const std::string file = resolveComponentPath(settings.path);
    // A path that is given but does not resolve fails for compact settings too.
    if (file.empty())
    {
        return false;
    }
    audio::SimpleAudioEngine* engine = audio::SimpleAudioEngine::getInstance();
    if (settings.className == "LBackgroundAudio")
    {
        engine->preloadBackgroundMusic(file.c_str());
        _filePath = file;
        _loop = settings.loop != 0;
        engine->playBackgroundMusic(file.c_str(), _loop);
        return true;
    }
    if (settings.className == "ComAudio")
    {
        engine->preloadEffect(file.c_str());
        _filePath = file;
        // Clears a loop flag that an earlier readData for music may have left.
        _loop = false;
        return true;
    }
    return usableWhenSilent;
}

} // namespace studio
