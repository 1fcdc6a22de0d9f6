#pragma once

#include <string>
#include <vector>

namespace engine
{

// A notice for the player with a single "OK" button. Here it is logged, and shown with a native dialog only
// in runs with a window; that dialog holds the caller until its OK is pressed. Either argument may be null.
void MessageBox(const char* message, const char* title);

// The notices shown so far (the most recent 64), for tests.
class MessageBoxLog
{
public:
    struct Entry
    {
        std::string title;
        std::string message;
    };

    static const std::vector<Entry>& getEntries();
    static void clear();
    static void add(Entry entry);
};

} // namespace engine
