#pragma once

#include "engine/core/Ref.h"

#include <functional>

namespace engine
{
class EventListenerTouchOneByOne;
class LayerColor;
namespace plugin
{

// Stands for a platform window as platform plug-ins use one: visible or hidden, key or not, with or
// without a root view controller. The application's window is the game itself. Any other window, while
// visible, takes the touches (the game gets none) and, in interactive runs, shows a plain placeholder
// rectangle over the running scene where the platform would draw it. Main thread only.
class PluginWindow : public Ref
{
public:
    static constexpr int LEVEL_NORMAL = 0;
    static constexpr int LEVEL_STATUS_BAR = 1000;

    // What a window's root view controller stands for: who receives the window's input.
    class ViewController : public Ref
    {
    public:
        static ViewController* create();

    private:
        friend class PluginWindow;
        ViewController() = default;
    };

    // The game's window: the first of the application's windows, visible and key at the start, with a root
    // view controller.
    static PluginWindow* getApplicationWindow();
    static PluginWindow* getKeyWindow();

    // A new hidden window (autoreleased).
    static PluginWindow* create(int windowLevel);

    ~PluginWindow() override;

    void makeKeyAndVisible();
    void setHidden(bool hidden);
    bool isHidden() const { return _hidden; }
    bool isKeyWindow() const;
    int getWindowLevel() const { return _level; }

    ViewController* getRootViewController() const { return _rootViewController; }
    void setRootViewController(ViewController* controller);

    // What the window shows, as its owner says before showing it: the stand-in can then say so.
    enum class Content
    {
        Unknown,
        Video, // an ad video, playing for the window's content seconds
    };
    void setContent(Content content, float seconds)
    {
        _content = content;
        _contentSeconds = seconds;
    }
    Content getContent() const { return _content; }
    float getContentSeconds() const { return _contentSeconds; }

    // Dresses the rectangle of a window as it shows, in the program's own look (its title, the seconds
    // left); without one the rectangle stays plain. One for the process; empty to remove it.
    using PlaceholderDresser = std::function<void(LayerColor* placeholder, Content content, float seconds)>;
    static void setPlaceholderDresser(PlaceholderDresser dresser);

    // The rectangle shown while visible (interactive runs only); null otherwise.
    LayerColor* getPlaceholder() const { return _placeholder; }
    // Whether the window currently takes the touches.
    bool isTakingTouches() const { return _touchBlocker != nullptr; }

private:
    PluginWindow(int windowLevel, bool isApplicationWindow);

    void cover();
    void uncover();

    int _level;
    bool _isApplicationWindow;
    bool _hidden = true;
    ViewController* _rootViewController = nullptr;
    LayerColor* _placeholder = nullptr;
    EventListenerTouchOneByOne* _touchBlocker = nullptr;
    Content _content = Content::Unknown;
    float _contentSeconds = 0.0f;
};

} // namespace plugin
} // namespace engine
