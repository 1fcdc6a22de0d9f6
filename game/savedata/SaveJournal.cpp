#include "game/savedata/SaveJournal.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "game/savedata/SavedataText.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <set>

namespace savejournal
{

namespace
{

constexpr const char* kHeader = "qxjournal 1 ";
constexpr const char* kTrailer = "end ";
// Far above a whole save (its map sections are about 100 KB each); what a section file may be at most.
constexpr size_t kMaxJournalSize = 256 * 1024 * 1024;
constexpr size_t kMaxTextSize = 64 * 1024 * 1024;
constexpr size_t kMaxEntries = 1024;
constexpr size_t kMaxNameSize = 64;

uint64_t checksumOf(const char* bytes, size_t size)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string checksumText(const std::string& bytes, size_t size)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, checksumOf(bytes.data(), size));
    return text;
}

bool isNameChar(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
           ch == '_' || ch == '-';
}

// The bytes of a journal, read front to back; every step fails rather than read past the end.
class Reader
{
public:
    explicit Reader(const std::string& bytes) : mBytes(bytes) {}

    size_t position() const { return mAt; }
    bool atEnd() const { return mAt == mBytes.size(); }

    bool literal(const char* text)
    {
        const std::string expected(text);
        if (mBytes.compare(mAt, expected.size(), expected) != 0)
        {
            return false;
        }
        mAt += expected.size();
        return true;
    }

    // A decimal number of at most `limit`, without sign or leading zero, then `end`.
    bool number(size_t limit, char end, size_t& value)
    {
        const size_t start = mAt;
        value = 0;
        while (mAt < mBytes.size() && mBytes[mAt] >= '0' && mBytes[mAt] <= '9')
        {
            value = value * 10 + static_cast<size_t>(mBytes[mAt] - '0');
            if (value > limit)
            {
                return false;
            }
            ++mAt;
        }
        const size_t digits = mAt - start;
        if (digits == 0 || (digits > 1 && mBytes[start] == '0'))
        {
            return false;
        }
        return separator(end);
    }

    bool name(std::string& out)
    {
        const size_t start = mAt;
        while (mAt < mBytes.size() && mAt - start <= kMaxNameSize && isNameChar(mBytes[mAt]))
        {
            ++mAt;
        }
        if (mAt == start || mAt - start > kMaxNameSize)
        {
            return false;
        }
        out = mBytes.substr(start, mAt - start);
        return separator(' ');
    }

    bool bytes(size_t size, std::string& out)
    {
        if (mBytes.size() - mAt < size)
        {
            return false;
        }
        out = mBytes.substr(mAt, size);
        mAt += size;
        return separator('\n');
    }

private:
    bool separator(char ch)
    {
        if (mAt >= mBytes.size() || mBytes[mAt] != ch)
        {
            return false;
        }
        ++mAt;
        return true;
    }

    const std::string& mBytes;
    size_t mAt = 0;
};

} // namespace

std::string encode(const Entries& entries)
{
    std::string bytes = kHeader + std::to_string(entries.size()) + "\n";
    for (const auto& [name, text] : entries)
    {
        bytes += name + " " + std::to_string(text.size()) + "\n";
        bytes += text;
        bytes += '\n';
    }
    const size_t body = bytes.size();
    bytes += kTrailer + checksumText(bytes, body) + "\n";
    return bytes;
}

const char* decode(const std::string& bytes, Entries& entries)
{
    entries.clear();
    Reader reader(bytes);
    size_t count = 0;
    if (!reader.literal(kHeader) || !reader.number(kMaxEntries, '\n', count) || count == 0)
    {
        return "it is no save journal or its start is torn";
    }
    Entries read;
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        std::string text;
        size_t size = 0;
        if (!reader.name(name) || !reader.number(kMaxTextSize, '\n', size) || !reader.bytes(size, text))
        {
            return "it is torn";
        }
        if (!names.insert(name).second)
        {
            return "it names a section twice";
        }
        read.emplace_back(std::move(name), std::move(text));
    }
    const size_t body = reader.position();
    if (!reader.literal(kTrailer) || !reader.literal((checksumText(bytes, body) + "\n").c_str()) ||
        !reader.atEnd())
    {
        return "it is torn (its checksum does not match)";
    }
    for (const auto& entry : read)
    {
        savedatatext::FieldMap fields;
        if (savedatatext::decode(entry.second, fields) != savedatatext::DecodeResult::Ok)
        {
            return "it holds a text that is no section";
        }
    }
    entries.swap(read);
    return nullptr;
}

std::string path()
{
    const engine::FileUtils* files = engine::FileUtils::getInstance();
    return files ? files->getWritablePath() + kFileName : std::string();
}

bool write(const Entries& entries)
{
    const std::string target = path();
    if (target.empty())
    {
        errno = 0;
        return false;
    }
    const std::string bytes = encode(entries);
    return engine::FileUtils::writeFileAtomically(target, bytes.data(), bytes.size());
}

bool remove()
{
    const std::string target = path();
    return target.empty() || engine::FileUtils::removeFileDurably(target);
}

Found read(Entries& entries, const char*& why)
{
    entries.clear();
    why = nullptr;
    const std::string target = path();
    if (target.empty())
    {
        return Found::None;
    }
    std::string bytes;
    switch (engine::FileUtils::readRegularFile(target, bytes, kMaxJournalSize))
    {
    case engine::FileUtils::ReadResult::Missing:
        return Found::None;
    case engine::FileUtils::ReadResult::Failed:
        why = "it cannot be read (not a regular file, too large or no access)";
        return Found::Unreadable;
    case engine::FileUtils::ReadResult::Ok:
        break;
    }
    why = decode(bytes, entries);
    return why ? Found::Refused : Found::Whole;
}

bool updateEntry(const std::string& fileName, const std::string& text)
{
    Entries entries;
    const char* why = nullptr;
    // A journal that does not read is refused by the next load whatever it holds.
    if (read(entries, why) != Found::Whole)
    {
        return true;
    }
    for (Entry& entry : entries)
    {
        if (entry.first == fileName)
        {
            if (entry.second == text)
            {
                return true;
            }
            entry.second = text;
            return write(entries);
        }
    }
    return true;
}

} // namespace savejournal
