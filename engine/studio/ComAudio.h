#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace studio
{

// A background music ("LBackgroundAudio", started at once) or a sound effect ("ComAudio", preloaded) named
// by the component's settings. Removing the component stops the music and every effect.
class ComAudio : public engine::Component
{
public:
    static ComAudio* create();

    void onEnter() override {}
    void onExit() override;
    // `data` is a ComponentDataSource. False when the settings lack what they require; an empty path or a
    // class other than "ComAudio" and "LBackgroundAudio" loads nothing and gives false from JSON settings,
    // true from compact ones.
    bool readData(void* data) override;

    const std::string& getFile() const { return _filePath; }
    bool isLoop() const { return _loop; }

protected:
    ComAudio();

private:
    std::string _filePath;
    bool _loop = false;
};

} // namespace studio
