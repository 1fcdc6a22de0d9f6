/*
 * Turns the texts of a save into one checksummed block of bytes and back, and keeps that block as
 * a file. write goes through encode; read goes through decode, which parses with Reader and hands
 * out entries only when the whole block has passed. fileStamp and stateOf use the same hash as the
 * checksum, so a stamp taken before a save can be compared with the file found later. Nothing here
 * changes a section file: stateOf only reports where one stands.
 */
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

// The space at the end is part of the match, so a journal numbered 20 is not taken for 2.
constexpr const char* kHeader = "qxjournal 2 ";
// The release before's journal, whose entries do not say what their files held.
constexpr const char* kHeaderWithoutBefore = "qxjournal 1 ";
constexpr const char* kTrailer = "end ";
constexpr const char* kAnyFile = "any";
constexpr size_t kMaxEntries = 1024;
constexpr size_t kMaxNameSize = 64;

// The multiplication is meant to wrap at 64 bits. The cast to unsigned char matters: where char is
// signed, a byte from 0x80 up would otherwise be sign-extended and change the upper bits of the
// hash too.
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

constexpr size_t kHashDigits = 16;

// The size is separate so that only the front of a longer string can be hashed, as decode does
// with the journal's body. The padding to 16 digits is what isStamp and the comparison of stamps
// rely on.
std::string checksumText(const std::string& bytes, size_t size)
{
    char text[kHashDigits + 1];
    std::snprintf(text, sizeof text, "%016" PRIx64, checksumOf(bytes.data(), size));
    return text;
}

bool isStamp(const std::string& word)
{
    return word.size() == kHashDigits && word.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Spaces and line breaks are left out because they end a name in the journal. A slash is refused
// as well.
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

    // On a mismatch the position stays where it was, so decode can try the second header at the
    // same place. A text longer than what is left simply compares unequal.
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
            // The value is within the limit before each step, so with limits as small as those
            // used here the multiplication cannot overflow. With a limit of 1024, "1025" fails at
            // its last digit.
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

    // A word of name characters, then `end`.
    bool name(std::string& out, char end = ' ')
    {
        const size_t start = mAt;
        // The loop may take one character more than allowed, which is how a name that is too long
        // is noticed: 64 characters pass, a 65th is taken and then refused below.
        while (mAt < mBytes.size() && mAt - start <= kMaxNameSize && isNameChar(mBytes[mAt]))
        {
            ++mAt;
        }
        if (mAt == start || mAt - start > kMaxNameSize)
        {
            return false;
        }
        out = mBytes.substr(start, mAt - start);
        return separator(end);
    }

    bool bytes(size_t size, std::string& out)
    {
        // Compared by subtraction, as mAt + size could overflow; mAt never exceeds the size of the
        // bytes. The length alone ends the text, so it may contain line breaks.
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

    // A reference, not a copy: the bytes must outlive the reader.
    const std::string& mBytes;
    size_t mAt = 0;
};

} // namespace

std::string encode(const Entries& entries)
{
    std::string bytes = kHeader + std::to_string(entries.size()) + "\n";
    for (const Entry& entry : entries)
    {
        // An empty stamp needs a word of its own, because name() refuses an empty one when
        // reading.
        bytes += entry.name + " " + std::to_string(entry.text.size()) + " " +
                 (entry.before.empty() ? kAnyFile : entry.before) + "\n";
        bytes += entry.text;
        bytes += '\n';
    }
    // Taken before the trailer is added, so the checksum covers neither "end" nor itself.
    const size_t body = bytes.size();
    bytes += kTrailer + checksumText(bytes, body) + "\n";
    return bytes;
}

// On refusal the entries stay empty and *stamped is not touched. The reasons are string literals,
// so the caller has nothing to free.
const char* decode(const std::string& bytes, Entries& entries, bool* stamped)
{
    entries.clear();
    Reader reader(bytes);
    size_t count = 0;
    const bool withBefore = reader.literal(kHeader);
    if ((!withBefore && !reader.literal(kHeaderWithoutBefore)) || !reader.number(kMaxEntries, '\n', count) ||
        count == 0)
    {
        return "it is no save journal or its start is torn";
    }
    Entries read;
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i)
    {
        Entry entry;
        size_t size = 0;
        // The checks run in the order of the fields, each moving the reader on. Without stamps the
        // length is followed directly by the line break, and the entry's stamp stays empty.
        if (!reader.name(entry.name) || !reader.number(kMaxTextSize, withBefore ? ' ' : '\n', size) ||
            (withBefore && !reader.name(entry.before, '\n')) || !reader.bytes(size, entry.text))
        {
            return "it is torn";
        }
        // One form per journal: what a file held is written one way only.
        if (entry.before == kAnyFile)
        {
            // Back to the empty form encode started from, so entries that were written and read
            // again compare equal.
            entry.before.clear();
        }
        else if (withBefore && entry.before != kNoFile && !isStamp(entry.before))
        {
            return "it is torn";
        }
        if (!names.insert(entry.name).second)
        {
            return "it names a section twice";
        }
        read.push_back(std::move(entry));
    }
    const size_t body = reader.position();
    // The checksum is matched as text, so its digits must be lowercase and its line break present.
    // Bytes after it refuse the journal too.
    if (!reader.literal(kTrailer) || !reader.literal((checksumText(bytes, body) + "\n").c_str()) ||
        !reader.atEnd())
    {
        return "it is torn (its checksum does not match)";
    }
    for (const Entry& entry : read)
    {
        // The parsed fields are thrown away; only whether the text can be parsed matters. One bad
        // text refuses the journal before the caller gets any entry.
        savedatatext::FieldMap fields;
        if (savedatatext::decode(entry.text, fields) != savedatatext::DecodeResult::Ok)
        {
            return "it holds a text that is no section";
        }
    }
    entries.swap(read);
    if (stamped)
    {
        *stamped = withBefore;
    }
    return nullptr;
}

std::string path()
{
    const engine::FileUtils* files = engine::FileUtils::getInstance();
    // Joined without a separator, so the writable path has to end in one.
    return files ? files->getWritablePath() + kFileName : std::string();
}

bool write(const Entries& entries)
{
    const std::string target = path();
    if (target.empty())
    {
        // No system call failed here, so errno is cleared lest the caller report the reason of
        // some older failure.
        errno = 0;
        return false;
    }
    const std::string bytes = encode(entries);
    return engine::FileUtils::writeFileAtomically(target, bytes.data(), bytes.size());
}

bool remove()
{
    const std::string target = path();
    // Without a writable folder there can be no journal, which counts as removed.
    return target.empty() || engine::FileUtils::removeFileDurably(target);
}

Found read(Entries& entries, const char*& why, bool* stamped)
{
    entries.clear();
    why = nullptr;
    const std::string target = path();
    if (target.empty())
    {
        return Found::None;
    }
    std::string bytes;
    // Only what a save wrote here is applied: never a file a link leads to, elsewhere.
    switch (
        engine::FileUtils::readRegularFile(target, bytes, kMaxJournalSize, engine::FileUtils::Links::Refuse))
    {
    case engine::FileUtils::ReadResult::Missing:
        return Found::None;
    case engine::FileUtils::ReadResult::Failed:
        why = "it cannot be read (not a regular file, too large or no access)";
        return Found::Unreadable;
    case engine::FileUtils::ReadResult::Ok:
        break;
    }
    // Null from decode means the journal is whole; otherwise its reason is passed on in why.
    why = decode(bytes, entries, stamped);
    return why ? Found::Refused : Found::Whole;
}

// An unreadable file gives the empty stamp, which encode writes as "any", so stateOf will later
// accept whatever the file holds. A missing file gives "none" and stays distinct from that.
std::string fileStamp(const std::string& fullPath)
{
    std::string bytes;
    switch (engine::FileUtils::readRegularFile(fullPath, bytes, kMaxTextSize))
    {
    case engine::FileUtils::ReadResult::Missing:
        return kNoFile;
    case engine::FileUtils::ReadResult::Failed:
        return std::string();
    case engine::FileUtils::ReadResult::Ok:
        break;
    }
    return checksumText(bytes, bytes.size());
}

FileState stateOf(const Entry& entry, const std::string& folder)
{
    const std::string file = folder + entry.name;
    std::string current;
    switch (engine::FileUtils::readRegularFile(file, current, kMaxTextSize))
    {
    case engine::FileUtils::ReadResult::Ok:
        // The text is compared first: a file that already holds it is done, whatever its stamp
        // says. Otherwise the stamp decides. With "none", which no hash equals, a file that has
        // since appeared with another text is newer.
        if (current == entry.text)
        {
            return FileState::UpToDate;
        }
        return entry.before.empty() || entry.before == checksumText(current, current.size())
                   ? FileState::Behind
                   : FileState::Newer;
    case engine::FileUtils::ReadResult::Missing:
        // Gone (deleted, or an unreadable one moved aside): the journal's text is the only copy left.
    case engine::FileUtils::ReadResult::Failed:
        break;
    }
    // What cannot be read cannot be told newer; the save's write (or its failure) says what it is.
    return FileState::Behind;
}

} // namespace savejournal
