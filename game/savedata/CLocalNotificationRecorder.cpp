/*
 * Keeps a list of notifications in one JSON file with no copy in memory: scheduling and cancelling
 * each read the whole list, edit it and write it back. Reading runs through readWhole and
 * parseEntries, writing through formatEntries and an atomic file write, so a key or type changed
 * on one side must change on the other. The read and the write are separate steps, so two such
 * calls must not overlap.
 */
#include "game/savedata/CLocalNotificationRecorder.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "game/savedata/SavedataText.h"

#include <algorithm>
#include <cmath>

const char* const CLocalNotificationRecorder::kFileName = "local_notifications.json";

namespace
{

// More than any game schedules; a larger file is not ours.
constexpr size_t kMaxFileBytes = 1 << 20;

// A FIFO or device put in the file's place is refused rather than waited on.
bool readWhole(const std::string& path, std::string& text)
{
    // A looser bound than kMaxFileBytes: a file of 2 MiB is still read here, then refused by
    // parseEntries.
    constexpr size_t kLargest = 4 * 1024 * 1024;
    return engine::FileUtils::readRegularFile(path, text, kLargest) == engine::FileUtils::ReadResult::Ok;
}

// Takes whole numbers only, both bounds included: 3.0 passes, while 3.5 fails because its floor is
// 3. `out` is written only on success.
bool numberField(const picojson::object& object, const char* key, double low, double high, double& out)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->second.is<double>())
    {
        return false;
    }
    const double value = found->second.get<double>();
    if (!std::isfinite(value) || value < low || value > high || value != std::floor(value))
    {
        return false;
    }
    out = value;
    return true;
}

// An empty string is accepted; a missing key or another JSON type is not.
bool stringField(const picojson::object& object, const char* key, std::string& out)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->second.is<std::string>())
    {
        return false;
    }
    out = found->second.get<std::string>();
    return true;
}

bool write(const std::vector<CLocalNotificationRecorder::Entry>& entries)
{
    const std::string text = CLocalNotificationRecorder::formatEntries(entries);
    const std::string path = CLocalNotificationRecorder::getFilePath();
    if (!engine::FileUtils::writeFileAtomically(path, text.data(), text.size()))
    {
        engine::log("Local notifications: %s cannot be written", CLocalNotificationRecorder::kFileName);
        return false;
    }
    return true;
}

} // namespace

std::string CLocalNotificationRecorder::getFilePath()
{
    return engine::FileUtils::getInstance()->getWritablePath() + kFileName;
}

bool CLocalNotificationRecorder::parseEntries(const std::string& text, std::vector<Entry>& entries)
{
    entries.clear();
    picojson::value root;
    size_t consumed = 0;
    // The size is tested first, so an oversized text never reaches the parser.
    if (text.size() > kMaxFileBytes || !savedatatext::parseJsonValue(text, root, &consumed) ||
        !root.is<picojson::array>())
    {
        return false;
    }
    for (const picojson::value& item : root.get<picojson::array>())
    {
        if (!item.is<picojson::object>())
        {
            // One bad item rejects the whole text, and the items already taken are dropped so that
            // the caller never gets a partial list.
            entries.clear();
            return false;
        }
        const picojson::object& object = item.get<picojson::object>();
        Entry entry;
        double tag = 0;
        double fire = 0;
        double badge = 0;
        // The ranges make the casts below well defined: a double outside the target integer's
        // range has no defined conversion. Up to 9007199254740992 (2^53) a double holds each whole
        // number exactly.
        if (!numberField(object, "tag", -2147483648.0, 2147483647.0, tag) ||
            !numberField(object, "fire", 0.0, 9007199254740992.0, fire) ||
            !numberField(object, "badge", -2147483648.0, 2147483647.0, badge) ||
            !stringField(object, "text", entry.text) || !stringField(object, "sound", entry.sound))
        {
            entries.clear();
            return false;
        }
        entry.tag = static_cast<int>(tag);
        entry.fireTime = static_cast<uint64_t>(fire);
        entry.badge = static_cast<int>(badge);
        entries.push_back(std::move(entry));
    }
    return true;
}

// Numbers go out as doubles, the form numberField expects back; `fire` stays exact up to 2^53.
std::string CLocalNotificationRecorder::formatEntries(const std::vector<Entry>& entries)
{
    picojson::array array;
    for (const Entry& entry : entries)
    {
        picojson::object object;
        object["tag"] = picojson::value(static_cast<double>(entry.tag));
        object["fire"] = picojson::value(static_cast<double>(entry.fireTime));
        object["text"] = picojson::value(entry.text);
        object["sound"] = picojson::value(entry.sound);
        object["badge"] = picojson::value(static_cast<double>(entry.badge));
        array.emplace_back(std::move(object));
    }
    return picojson::value(std::move(array)).serialize(true);
}

std::vector<CLocalNotificationRecorder::Entry> CLocalNotificationRecorder::readEntries()
{
    std::vector<Entry> entries;
    std::string text;
    if (!readWhole(getFilePath(), text))
    {
        // A missing file ends here, with an empty list and no log line.
        return entries;
    }
    if (!parseEntries(text, entries))
    {
        engine::log("Local notifications: %s cannot be read; taken as empty", kFileName);
    }
    return entries;
}

// The new entry goes to the end even when it replaces one: with tags 1, 2, 3 recorded, scheduling
// 2 again leaves 1, 3, 2.
bool CLocalNotificationRecorder::schedule(const Entry& entry)
{
    std::vector<Entry> entries = readEntries();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == entry.tag; }),
        entries.end());
    entries.push_back(entry);
    return write(entries);
}

bool CLocalNotificationRecorder::cancel(int tag)
{
    std::vector<Entry> entries = readEntries();
    const size_t before = entries.size();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == tag; }),
        entries.end());
    // An unknown tag counts as success and the file is not touched. That includes a file refused
    // by the parser, which reads as empty and so stays as it is.
    if (entries.size() == before)
    {
        return true;
    }
    return write(entries);
}
