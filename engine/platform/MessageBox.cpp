/*
 * Each notice becomes an entry that is logged, shown in a dialog when the run is interactive, and
 * last stored in one bounded list shared by the whole process.
 */
#include "engine/platform/MessageBox.h"

#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"

#include <SDL.h>

namespace engine
{

namespace
{

constexpr size_t kKeptEntries = 64;

std::vector<MessageBoxLog::Entry>& entries()
{
    static std::vector<MessageBoxLog::Entry> list;
    return list;
}

} // namespace

void MessageBox(const char* message, const char* title)
{
    // A null pointer becomes an empty string here, as std::string cannot be built from null.
    MessageBoxLog::Entry entry{title ? title : "", message ? message : ""};
    log("MessageBox: %s: %s", entry.title.c_str(), entry.message.c_str());
    if (PlatformSettings::isInteractive())
    {
        // Shown over the current window; SDL's dialog offers a single "OK" button.
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, entry.title.c_str(), entry.message.c_str(),
                                     SDL_GL_GetCurrentWindow()) != 0)
        {
            log("MessageBox: cannot show the dialog: %s", SDL_GetError());
        }
    }
    // Comes last because the move empties the strings used above; a dialog that failed is still
    // recorded.
    MessageBoxLog::add(std::move(entry));
}

// The reference is to the live list, so a later add or clear invalidates iterators into it.
const std::vector<MessageBoxLog::Entry>& MessageBoxLog::getEntries()
{
    return entries();
}

void MessageBoxLog::clear()
{
    entries().clear();
}

void MessageBoxLog::add(Entry entry)
{
    std::vector<Entry>& list = entries();
    // Makes room before appending: at 64 entries the oldest goes, leaving 63, and the new one
    // restores 64.
    if (list.size() >= kKeptEntries)
    {
        list.erase(list.begin());
    }
    list.push_back(std::move(entry));
}

} // namespace engine
