/*
 * Holds the device and user settings of the Linux build in one static record that each accessor
 * reaches through settings(). The first access takes the screen scale and idiom from the
 * environment; setters change the record in memory, and reset() drops it so that the environment
 * is read afresh. Named values come from setValue() or a loaded text, with an environment variable
 * as the second source. The display check and the system version are asked of the system at each
 * call.
 */
#include "engine/platform/PlatformSettings.h"

#include "engine/core/Log.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine
{

namespace
{

struct Settings
{
    bool loaded = false;
    float scale = 2.f;
    PlatformSettings::Idiom idiom = PlatformSettings::Idiom::Phone;
    bool interactive = false;
    std::map<std::string, std::string> values;
};

Settings& settings()
{
    static Settings values;
    if (!values.loaded)
    {
        values.loaded = true;
        if (const char* scale = std::getenv("QX_SCREEN_SCALE"); scale && *scale)
        {
            char* end = nullptr;
            const float parsed = std::strtof(scale, &end);
            // The whole text must be a number: "1.5" passes, while "2x" stops at the "x" and is
            // ignored, as are "nan", "0" and "9". The default scale of 2 then stays.
            if (end && *end == '\0' && std::isfinite(parsed) && parsed > 0.f && parsed <= 8.f)
            {
                values.scale = parsed;
            }
            else
            {
                log("PlatformSettings: ignoring QX_SCREEN_SCALE '%s'", scale);
            }
        }
        if (const char* idiom = std::getenv("QX_DEVICE_IDIOM"); idiom && *idiom)
        {
            if (std::strcmp(idiom, "tablet") == 0)
            {
                values.idiom = PlatformSettings::Idiom::Tablet;
            }
            else if (std::strcmp(idiom, "phone") != 0)
            {
                log("PlatformSettings: ignoring QX_DEVICE_IDIOM '%s'", idiom);
            }
        }
    }
    return values;
}

} // namespace

float PlatformSettings::getScreenScale()
{
    return settings().scale;
}

bool PlatformSettings::setScreenScale(float scale)
{
    if (!std::isfinite(scale) || scale <= 0.f)
    {
        log("PlatformSettings: refused screen scale %g", static_cast<double>(scale));
        return false;
    }
    settings().scale = scale;
    return true;
}

PlatformSettings::Idiom PlatformSettings::getIdiom()
{
    return settings().idiom;
}

void PlatformSettings::setIdiom(Idiom idiom)
{
    settings().idiom = idiom;
}

bool PlatformSettings::hasDisplay()
{
    const char* headless = std::getenv("QX_HEADLESS");
    // Unset, empty and "0" all mean not headless; other text, even "no", turns the display off.
    if (headless && *headless && std::string(headless) != "0")
    {
        return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset. Only the variables are looked at, so true does not prove
    // that a display server answers.
    return (x11 && *x11) || (wayland && *wayland);
}

bool PlatformSettings::isInteractive()
{
    return settings().interactive;
}

void PlatformSettings::setInteractive(bool interactive)
{
    settings().interactive = interactive;
}

std::string PlatformSettings::getModel()
{
    return "Linux";
}

std::string PlatformSettings::getSystemVersion()
{
    utsname name{};
    if (uname(&name) != 0)
    {
        return std::string();
    }
    return std::string(name.release);
}

// A stored value hides the environment's, even when it is empty. For the name "volume" the second
// place looked is QX_SETTING_volume. On false `value` is left as it was, and a variable set to
// nothing still counts as found.
bool PlatformSettings::getValue(const std::string& name, std::string& value)
{
    const auto& values = settings().values;
    if (const auto found = values.find(name); found != values.end())
    {
        value = found->second;
        return true;
    }
    if (name.empty())
    {
        return false;
    }
    if (const char* fromEnvironment = std::getenv(("QX_SETTING_" + name).c_str()))
    {
        value = fromEnvironment;
        return true;
    }
    return false;
}

std::string PlatformSettings::getValue(const std::string& name, const std::string& fallback)
{
    std::string value;
    return getValue(name, value) ? value : fallback;
}

void PlatformSettings::setValue(const std::string& name, const std::string& value)
{
    settings().values[name] = value;
}

// Only the stored value goes: if the environment has one for this name, getValue() returns that
// from now on.
void PlatformSettings::removeValue(const std::string& name)
{
    settings().values.erase(name);
}

namespace
{

std::string trimmed(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
    {
        ++begin;
    }
    // The carriage return is dropped only at the end, which lets files with Windows line ends load
    // like others.
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

} // namespace

// Adds to the stored values and replaces those of the same name; names the text does not mention
// stay. The result counts accepted lines, so a name given twice counts twice and its later value
// holds.
size_t PlatformSettings::loadText(const std::string& text)
{
    size_t taken = 0;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        ++lineNumber;
        const std::string line = trimmed(text, start, end);
        // Moved on before the checks, since the `continue` statements below would otherwise read
        // the same line for ever.
        start = end + 1;
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        // The first equals sign divides the line: "a = b = c" gives the name "a" and the value "b
        // = c". "a =" is accepted with an empty value, while "= b" has no name and is skipped. A
        // '#' counts as a comment only at the start of the line.
        const size_t equals = line.find('=');
        const std::string name = equals == std::string::npos ? std::string() : trimmed(line, 0, equals);
        if (name.empty())
        {
            log("PlatformSettings: settings line %zu is not 'name = value'; skipped", lineNumber);
            continue;
        }
        setValue(name, trimmed(line, equals + 1, line.size()));
        ++taken;
    }
    return taken;
}

bool PlatformSettings::loadFile(const std::string& path)
{
    // 1048576 bytes, the limit itself included; it is checked before the text is read into memory.
    constexpr std::streamoff kLargest = 1 << 20;
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        log("PlatformSettings: cannot read the settings file %s", path.c_str());
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 when the position cannot be told, and such a file is refused as well.
    if (size < 0 || size > kLargest)
    {
        log("PlatformSettings: the settings file %s is not a small text file; ignored", path.c_str());
        return false;
    }
    file.seekg(0, std::ios::beg);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The count is not looked at: a file that was read but held no usable line still gives true.
    loadText(text);
    return true;
}

void PlatformSettings::reset()
{
    // The fresh record has `loaded` false, so the next access reads the environment again; named
    // values and the interactive flag are gone.
    settings() = Settings();
}

} // namespace engine
