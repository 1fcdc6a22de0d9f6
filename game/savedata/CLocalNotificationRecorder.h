#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The Linux stand-in for the phone's local notifications: every scheduled notification is recorded in
// a JSON file of the writable path, "local_notifications.json", an array of {"tag", "fire" (UNIX time),
// "text", "sound", "badge"} in scheduling order. Scheduling a tag replaces the entry of that tag;
// cancelling removes it. The file is written atomically. Main thread.
class CLocalNotificationRecorder
{
public:
    struct Entry
    {
        int tag = 0;
        uint64_t fireTime = 0;
        std::string text;
        std::string sound;
        int badge = 0;
    };

    static const char* const kFileName;

    // Writable path + file name.
    static std::string getFilePath();

    // False (logged) when the file could not be written.
    static bool schedule(const Entry& entry);
    static bool cancel(int tag);

    // The recorded entries; none for a missing file. A file that cannot be read is reported and read as
    // empty (the next write replaces it).
    static std::vector<Entry> readEntries();
    // The same from a text.
    static bool parseEntries(const std::string& text, std::vector<Entry>& entries);
    static std::string formatEntries(const std::vector<Entry>& entries);
};
