#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace engine
{

// What the platform would report about the screen and the device. Values come from the environment at
// first use (QX_SCREEN_SCALE, QX_DEVICE_IDIOM = "phone" or "tablet") and may be set by the program or a
// test; defaults: a phone at scale 2. Main thread only.
class PlatformSettings
{
public:
    enum class Idiom
    {
        Phone = 0,
        Tablet = 1,
    };

    static float getScreenScale();
    // Refuses values that are not finite or not above 0 (false, nothing changed).
    static bool setScreenScale(float scale);

    static Idiom getIdiom();
    static void setIdiom(Idiom idiom);

    // True when a real window is up and a person may be watching: only then are native dialogs shown.
    static bool isInteractive();
    static void setInteractive(bool interactive);

    // True when an X11 or Wayland display is named in the environment and QX_HEADLESS is unset or "0".
    static bool hasDisplay();

    // "Linux" and the kernel release from uname.
    static std::string getModel();
    static std::string getSystemVersion();

    // Named text values that stand for what the original build carried in its information dictionary and
    // code (service ids, keys, plug-in class names). A name not set here is read from the environment as
    // QX_SETTING_<name>. Values may be secrets: never log them.
    static bool getValue(const std::string& name, std::string& value);
    static std::string getValue(const std::string& name, const std::string& fallback);
    static void setValue(const std::string& name, const std::string& value);
    static void removeValue(const std::string& name);

    // The settings file: one "name = value" per line (blanks around both trimmed, '#' starts a comment
    // line, a value runs to the end of its line). Values read here stand as if set by `setValue`. A line
    // without '=' or with an empty name is skipped with a log line naming its number (never its text,
    // which may hold a secret). False when the file cannot be read (nothing changed) or is over 1 MiB.
    static bool loadFile(const std::string& path);
    // The same over text already in memory; returns the number of values taken.
    static size_t loadText(const std::string& text);

    // Back to the environment's values (tests).
    static void reset();
};

} // namespace engine
