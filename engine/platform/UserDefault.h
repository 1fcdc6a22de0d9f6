#pragma once

#include "engine/platform/AsideKeeper.h"

#include <map>
#include <string>

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace engine
{

// The persistent key/value store for small settings (integers and texts).
//
// Values live in one file in the writable path, replaced atomically on flush (temp file, fsync, rename). The
// older form, "UserDefault.xml" in the caches folder (one child element per key, its text the value), is
// still honoured: a key read or written is first looked up there and, when found, moved into the store and
// removed from that file. Main thread only.
class UserDefault
{
public:
    static UserDefault* getInstance();
    // Writes pending changes, then deletes the instance.
    static void destroyInstance();

    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    // Not written to disk until flush.
    void setIntegerForKey(const char* key, int value);

    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);
    // Not written to disk until flush.
    void setStringForKey(const char* key, const std::string& value);

    // Writes the store to disk; false (with a log line, the previous file intact) when it cannot.
    bool flush();
    // Flushes that failed since the last one that worked (so 1 marks the start of a run of failures).
    unsigned getFailedFlushCount() const { return _failedFlushes; }

    // The legacy file: caches path + "UserDefault.xml".
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();
    // The store's own file: writable path + "UserDefaults.store.xml".
    static const std::string& getStoreFilePath();
    // True when something that is not a file (a folder, say) stands where the store belongs: every flush
    // fails until it is gone.
    static bool isStorePathBlocked();
    // True when the store found at start could not be used (unreadable, too large or not a store): it was
    // kept aside as "<store>.corrupt" (when that failed, left in place and not flushed over; when every
    // such name is taken, flushed over) and the values started empty.
    bool wasFoundDamaged() const { return _foundDamaged; }

private:
    struct Entry
    {
        bool isInteger = false;
        int integer = 0;
        std::string text;
    };

    UserDefault();
    ~UserDefault();

    static void initXMLFilePath();
    void load();
    bool writeStore();
    // The legacy element for key, or null; *doc then owns the document the caller deletes.
    static tinyxml2::XMLElement* getXMLNodeForKey(const char* key, tinyxml2::XMLDocument** doc);
    static void deleteNode(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* node);
    // Drops key from the legacy file when it is there.
    static void removeLegacyKey(const char* key);

    std::map<std::string, Entry> _values;
    bool _dirty = false;
    // The damaged store could not be moved aside at load; a flush must not replace it.
    bool _damagedStoreInPlace = false;
    AsideKeeper _aside{".corrupt", "UserDefault"};
    bool _foundDamaged = false;
    unsigned _failedFlushes = 0;
};

} // namespace engine
