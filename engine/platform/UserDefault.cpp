/*
 * Keeps small settings in a map in memory and in an XML store on disk, and moves values over from
 * an older XML file as their keys are used. Creating the instance sets the paths and then loads
 * the store; after that the map is what is read and changed, and a flush writes all of it out
 * again. A getter looks in the older file first, so a value found there wins over the map and is
 * moved and flushed at once. Setters therefore remove the older copy before they store a value.
 */
#include "engine/platform/UserDefault.h"

#include "engine/core/Log.h"
#include "engine/platform/Base64.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformPaths.h"

#include <tinyxml2.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine
{

namespace
{
UserDefault* s_userDefault = nullptr;
// Both paths are empty until the first getInstance and outlive the instance. The static checks
// below answer false while they are empty.
std::string s_xmlFilePath;
std::string s_storeFilePath;

constexpr const char* kLegacyFileName = "UserDefault.xml";
constexpr const char* kStoreFileName = "UserDefaults.store.xml";
// Larger settings files are refused rather than read into memory.
constexpr long kMaxFileSize = 64L * 1024 * 1024;

bool saveDocument(tinyxml2::XMLDocument* doc, const std::string& path)
{
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc->Print(&printer);
    // CStrSize counts the terminating zero, which must not end up in the file.
    return FileUtils::writeFileAtomically(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

// Like atoi, without undefined behaviour on overflow: saturates. A number written with a fraction or an
// exponent ("1e9" in a hand-edited store) reads as its value cut to a whole one, never as its first digits.
int parseInteger(const char* text)
{
    // An element without text gives null here, and counts as 0.
    if (text == nullptr)
    {
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // strtoll stops at the first character that is no digit, so the text is read again as a
    // double: 2.9 gives 2, and 1e10 gives INT_MAX.
    if (end != nullptr && (*end == '.' || *end == 'e' || *end == 'E'))
    {
        const double value = std::strtod(text, nullptr);
        // The limits are tested before the cast, since converting a double that does not fit an
        // integer type is undefined.
        if (value >= static_cast<double>(INT_MAX))
        {
            return INT_MAX;
        }
        if (value <= static_cast<double>(INT_MIN))
        {
            return INT_MIN;
        }
        // NaN cannot come out of decimal digits; a fraction is cut toward zero as atoi would.
        v = static_cast<long long>(value);
    }
    // Longer runs of digits end here too, because strtoll itself stops at the limits of long long.
    if (v > INT_MAX)
    {
        return INT_MAX;
    }
    if (v < INT_MIN)
    {
        return INT_MIN;
    }
    return static_cast<int>(v);
}
} // namespace

UserDefault* UserDefault::getInstance()
{
    if (s_userDefault == nullptr)
    {
        // Must come before the constructor, which loads from the store path at once.
        initXMLFilePath();
        s_userDefault = new (std::nothrow) UserDefault();
    }
    return s_userDefault;
}

void UserDefault::destroyInstance()
{
    // The destructor flushes pending changes. A later getInstance builds a new instance and reads
    // the store again.
    delete s_userDefault;
    s_userDefault = nullptr;
}

UserDefault::UserDefault()
{
    load();
}

UserDefault::~UserDefault()
{
    if (_dirty)
    {
        flush();
    }
}

void UserDefault::initXMLFilePath()
{
    // Taken again for each new instance, so that a changed writable or caches folder is followed.
    s_xmlFilePath = PlatformPaths::getCachesPath() + kLegacyFileName;
    // The names are appended as they are, so both folder paths have to end with a separator.
    s_storeFilePath = PlatformPaths::getWritablePath() + kStoreFileName;
}

const std::string& UserDefault::getXMLFilePath()
{
    return s_xmlFilePath;
}

const std::string& UserDefault::getStoreFilePath()
{
    return s_storeFilePath;
}

bool UserDefault::isXMLFileExist()
{
    if (s_xmlFilePath.empty())
    {
        return false;
    }
    // Opening the file also tests that it can be read, so an unreadable file counts as absent.
    FILE* file = std::fopen(s_xmlFilePath.c_str(), "r");
    if (file == nullptr)
    {
        return false;
    }
    std::fclose(file);
    return true;
}

bool UserDefault::isStorePathBlocked()
{
    struct stat info;
    // lstat does not follow links, so a symbolic link counts as blocking even when it leads to a
    // regular file. A path with nothing there is not blocked.
    return !s_storeFilePath.empty() && ::lstat(s_storeFilePath.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

void UserDefault::load()
{
    // Tested before reading, so that a folder or link here is neither moved aside nor reported as
    // a damaged store.
    if (isStorePathBlocked())
    {
        log("UserDefault: %s is not a file; nothing can be stored until it is removed", s_storeFilePath.c_str());
        return;
    }
    std::string text;
    const FileUtils::ReadResult read =
        FileUtils::readRegularFile(s_storeFilePath, text, static_cast<size_t>(kMaxFileSize));
    if (read == FileUtils::ReadResult::Missing)
    {
        return; // no store yet
    }
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = nullptr;
    if (read == FileUtils::ReadResult::Ok && doc.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS)
    {
        root = doc.RootElement();
    }
    // Covers a file that could not be read, one that does not parse and one without a root
    // element; an empty file is among them.
    if (root == nullptr)
    {
        // The one copy of what lives here: kept for inspection and recovery, never over an earlier kept
        // copy; while it cannot be kept, nothing is flushed over it.
        const AsideKeeper::Result kept = _aside.moveAside(s_storeFilePath);
        _damagedStoreInPlace = kept == AsideKeeper::Result::InTheWay;
        _foundDamaged = true;
        log("UserDefault: %s %s; %s, starting empty", s_storeFilePath.c_str(),
            read == FileUtils::ReadResult::Ok ? "is damaged" : "cannot be read (no access or too large)",
            _aside.describe(kept).c_str());
        return;
    }
    // The root's name is not checked. Elements without a key or of another kind are skipped, and
    // as writeStore works from the map alone, the next flush drops them from the file.
    for (tinyxml2::XMLElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
    {
        const char* key = e->Attribute("key");
        if (key == nullptr)
        {
            continue;
        }
        const char* value = e->GetText();
        Entry entry;
        if (std::strcmp(e->Name(), "integer") == 0)
        {
            entry.isInteger = true;
            entry.integer = parseInteger(value);
        }
        else if (std::strcmp(e->Name(), "string") == 0)
        {
            unsigned char* bytes = nullptr;
            // An empty string is stored as an element without text, so null here means zero bytes:
            // the key is still kept, with an empty value. The decoder's buffer is freed here in
            // either case.
            const int n = value ? base64Decode(reinterpret_cast<const unsigned char*>(value),
                                               static_cast<unsigned int>(std::strlen(value)), &bytes)
                                : 0;
            if (n > 0)
            {
                entry.text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
            }
            std::free(bytes);
        }
        else
        {
            continue;
        }
        // When a key occurs twice, the later element wins.
        _values[key] = entry;
    }
}

// Writes even when nothing has changed, as _dirty is not consulted here; only the destructor looks
// at it.
bool UserDefault::flush()
{
    if (!writeStore())
    {
        ++_failedFlushes;
        return false;
    }
    _failedFlushes = 0;
    return true;
}

// Rebuilds the whole document from the map, in key order. An integer entry volume = 7 becomes an
// element named integer with the key attribute volume and the text 7.
bool UserDefault::writeStore()
{
    if (s_storeFilePath.empty())
    {
        return false;
    }
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration());
    tinyxml2::XMLElement* root = doc.NewElement("userDefaults");
    doc.InsertEndChild(root);
    for (const auto& item : _values)
    {
        const Entry& entry = item.second;
        tinyxml2::XMLElement* e = doc.NewElement(entry.isInteger ? "integer" : "string");
        e->SetAttribute("key", item.first.c_str());
        if (entry.isInteger)
        {
            e->SetText(entry.integer);
        }
        else
        {
            // Stored encoded so that any bytes (line breaks, control characters) come back exactly.
            e->SetText(
                base64Encode(reinterpret_cast<const unsigned char*>(entry.text.data()), entry.text.size())
                    .c_str());
        }
        root->InsertEndChild(e);
    }
    PlatformPaths::makeFolders(PlatformPaths::getWritablePath());
    // Tries again to move the damaged store away, and gives up on this flush while it is still in
    // the way. The flag is cleared on success, or the next flush would move the good store aside
    // as well.
    if (_damagedStoreInPlace)
    {
        if (_aside.moveAside(s_storeFilePath) == AsideKeeper::Result::InTheWay)
        {
            return false;
        }
        _damagedStoreInPlace = false;
    }
    if (!saveDocument(&doc, s_storeFilePath))
    {
        return false;
    }
    // Cleared only after the file is written, so that after a failure the destructor still tries
    // to save the changes.
    _dirty = false;
    return true;
}

// Reads and parses the older file afresh on each call, so it sees what deleteNode saved before.
// Every path that returns null also leaves *doc null.
tinyxml2::XMLElement* UserDefault::getXMLNodeForKey(const char* key, tinyxml2::XMLDocument** doc)
{
    *doc = nullptr;
    if (key == nullptr || !isXMLFileExist())
    {
        return nullptr;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string text = files ? files->getStringFromFile(s_xmlFilePath) : std::string();
    if (text.empty())
    {
        log("can not read xml file");
        return nullptr;
    }
    // On the heap because the returned node lives inside it and has to outlast this call.
    tinyxml2::XMLDocument* document = new (std::nothrow) tinyxml2::XMLDocument();
    if (document == nullptr)
    {
        return nullptr;
    }
    document->Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = document->RootElement();
    if (root == nullptr)
    {
        log("read root node error");
        delete document;
        return nullptr;
    }
    tinyxml2::XMLElement* node = root->FirstChildElement();
    if (node == nullptr)
    {
        // Everything has been migrated: the file has served its purpose.
        delete document;
        std::remove(s_xmlFilePath.c_str());
        return nullptr;
    }
    for (; node != nullptr; node = node->NextSiblingElement())
    {
        // In this file the key is the element's name, not an attribute as in the store.
        if (std::strcmp(node->Name(), key) == 0)
        {
            *doc = document;
            return node;
        }
    }
    delete document;
    return nullptr;
}

// Frees the document in every case, so neither pointer, nor any text taken from the node, may be
// used afterwards.
void UserDefault::deleteNode(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* node)
{
    if (node != nullptr)
    {
        doc->DeleteNode(node);
        // Taking out the last key leaves a root without children; the next lookup then deletes the
        // file.
        saveDocument(doc, s_xmlFilePath);
    }
    delete doc;
}

// Setters need this because getters look in the older file first: a copy left there would replace
// the new value at the next read.
void UserDefault::removeLegacyKey(const char* key)
{
    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &doc);
    if (node != nullptr)
    {
        deleteNode(doc, node);
    }
}

int UserDefault::getIntegerForKey(const char* key)
{
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    if (key == nullptr)
    {
        return defaultValue;
    }
    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &doc);
    if (node != nullptr)
    {
        const char* text = node->GetText();
        if (text != nullptr)
        {
            const int value = parseInteger(text);
            // Out of the legacy file first, so that the store below sees no legacy copy.
            deleteNode(doc, node);
            setIntegerForKey(key, value);
            // The older copy is already gone, so until this flush the value exists only in memory.
            flush();
            return value;
        }
        // An element without text holds no value: it is dropped and the lookup goes on to the map.
        deleteNode(doc, node);
    }
    else
    {
        delete doc;
    }

    const auto it = _values.find(key);
    if (it == _values.end())
    {
        // The default is returned without being stored, so the key stays absent.
        return defaultValue;
    }
    // An entry stored as text is converted on reading: "12" gives 12, and text that does not start
    // with a number gives 0.
    return it->second.isInteger ? it->second.integer : parseInteger(it->second.text.c_str());
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    if (key == nullptr)
    {
        return;
    }
    removeLegacyKey(key);
    // Creates the entry or reuses the old one, whatever its kind; the text is cleared so that
    // nothing of a former string stays behind.
    Entry& entry = _values[key];
    entry.isInteger = true;
    entry.integer = value;
    entry.text.clear();
    _dirty = true;
}

std::string UserDefault::getStringForKey(const char* key)
{
    return getStringForKey(key, std::string());
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    if (key == nullptr)
    {
        return defaultValue;
    }
    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &doc);
    if (node != nullptr)
    {
        const char* text = node->GetText();
        if (text != nullptr)
        {
            // Copied before deleteNode, because text points into the document that call frees.
            const std::string value(text);
            deleteNode(doc, node);
            setStringForKey(key, value);
            flush();
            return value;
        }
        deleteNode(doc, node);
    }
    else
    {
        delete doc;
    }

    const auto it = _values.find(key);
    if (it == _values.end())
    {
        return defaultValue;
    }
    // The reverse of the integer getter: a stored 7 comes back as "7", and the entry keeps its
    // kind.
    return it->second.isInteger ? std::to_string(it->second.integer) : it->second.text;
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    if (key == nullptr)
    {
        return;
    }
    removeLegacyKey(key);
    Entry& entry = _values[key];
    entry.isInteger = false;
    entry.integer = 0;
    entry.text = value;
    // Set even when the value is the same as before; the change reaches the disk with the next
    // flush or when the instance is destroyed.
    _dirty = true;
}

} // namespace engine
