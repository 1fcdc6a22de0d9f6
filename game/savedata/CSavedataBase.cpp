#include "game/savedata/CSavedataBase.h"

#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/SaveJournal.h"
#include "game/savedata/SavedataLoadReport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>
#include <utility>

namespace
{

// Far above any section (the largest, a map section, is about 46 KB with the game's nine maps and every
// number at its cap); a larger file is not read into memory.
constexpr size_t kMaxStoredFileSize = 64 * 1024 * 1024;

using ReadResult = engine::FileUtils::ReadResult;

ReadResult readWholeFile(const std::string& path, std::string& out)
{
    return engine::FileUtils::readRegularFile(path, out, kMaxStoredFileSize);
}

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The first whitespace-delimited token of the text.
std::string firstToken(const std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin]))
    {
        ++begin;
    }
    size_t end = begin;
    while (end < text.size() && !isSpace(text[end]))
    {
        ++end;
    }
    return text.substr(begin, end - begin);
}

// A key as keyWithId writes it without its "_<id>"; any other key as it is.
std::string withoutRecordId(const std::string& key)
{
    const size_t mark = key.rfind('_');
    if (mark == std::string::npos || mark + 1 == key.size() ||
        key.find_first_not_of("0123456789", mark + 1) != std::string::npos)
    {
        return key;
    }
    return key.substr(0, mark);
}

const picojson::value* findValue(const CSavedataBase::FieldMap& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found != fields.end() ? &found->second : nullptr;
}

bool storedNumber(const CSavedataBase::FieldMap& fields, const std::string& key, double& number)
{
    const picojson::value* value = findValue(fields, key);
    if (!value || !value->is<double>())
    {
        return false;
    }
    number = value->get<double>();
    return std::isfinite(number);
}

// A stored number as an unsigned field: truncated toward zero, negative gives 0, beyond the type or the
// cap gives the cap. True when the number lay outside that range.
template <class T> bool toUnsignedInRange(double number, T cap, T& target)
{
    if (number < 0.0)
    {
        target = 0;
        return true;
    }
    const bool beyondType = number >= std::ldexp(1.0, std::numeric_limits<T>::digits);
    const T value = engine::saturatingCast<T>(number);
    target = std::min(value, cap);
    return beyondType || value > cap;
}

// A stored number as a float field: rounded to the nearest float, then limited to low..high (both finite).
// True when it lay outside.
bool toFloatInRange(double number, float low, float high, float& target)
{
    const double limited = std::min(std::max(number, -double(FLT_MAX)), double(FLT_MAX));
    const float value = static_cast<float>(limited);
    target = std::min(std::max(value, low), high);
    return limited != number || target != value;
}

// " = <value>" of a field as written, for a log line; "" for a text (one of them identifies the player) and
// for a key the section does not write.
std::string valueUsed(const CSavedataBase::FieldMap& fields, const std::string& key)
{
    const picojson::value* value = findValue(fields, key);
    if (value && value->is<bool>())
    {
        return value->get<bool>() ? " = true" : " = false";
    }
    if (!value || !value->is<double>())
    {
        return std::string();
    }
    const double number = value->get<double>();
    char text[40];
    std::snprintf(text, sizeof text, number == std::trunc(number) ? " = %.0f" : " = %.9g", number);
    return text;
}

// Writes text beside base under the first free name, or finds one that holds it already (a kept copy is
// never replaced): the name, or "" with errno EEXIST when every name is taken.
std::string writeAsideCopy(const std::string& base, const std::string& text)
{
    for (unsigned n = 1; n <= engine::FileUtils::kMaxAsideCopies; ++n)
    {
        const std::string target = engine::FileUtils::asideName(base, SavedataAside::kSuffix, n);
        // Only a copy of the same size can hold the same bytes: the others are never read.
        struct stat info;
        if (::lstat(target.c_str(), &info) == 0)
        {
            std::string existing;
            if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) == text.size() &&
                readWholeFile(target, existing) == ReadResult::Ok && existing == text)
            {
                return target;
            }
            continue;
        }
        if (errno != ENOENT)
        {
            continue;
        }
        if (engine::FileUtils::writeFileAtomically(target, text.data(), text.size()))
        {
            return target;
        }
        // A folder put there meanwhile: the next name.
        if (errno != EEXIST && errno != ENOTEMPTY)
        {
            return std::string();
        }
    }
    errno = EEXIST;
    return std::string();
}

} // namespace

CSavedataBase::CSavedataBase() = default;

CSavedataBase::~CSavedataBase() = default;

void CSavedataBase::describeFields(FieldIO&) {}

void CSavedataBase::writeFields(FieldMap& fields)
{
    FieldIO io(fields);
    describeFields(io);
}

void CSavedataBase::readFields(const FieldMap& fields)
{
    FieldIO io(fields);
    describeFields(io);
    if (io.getCorrections().empty())
    {
        return;
    }
    markDirty();
    // Every field was noted as missing: one clause says it.
    if (fields.empty())
    {
        engine::log("Savedata: %s held no values; every field read as its default", getFileName().c_str());
        return;
    }
    using Correction = FieldIO::Correction;
    static const std::pair<Correction, const char*> kClauses[] = {
        {Correction::Range, "numbers out of range, brought into range: "},
        {Correction::Unknown, "choices or ids the game does not have, read as the default or empty: "},
        {Correction::Type, "values of the wrong type: "},
        {Correction::Missing, "keys missing, read as the default: "},
        {Correction::Fraction, "fractions in whole-number fields, read as their whole part: "},
    };
    // The values used, as the section now writes them (a section's own rules may change a value after
    // noting it).
    FieldMap used;
    writeFields(used);
    std::string line;
    for (const auto& [why, clause] : kClauses)
    {
        std::string keys;
        for (const FieldIO::Corrected& corrected : io.getCorrections())
        {
            if (corrected.why == why)
            {
                keys += (keys.empty() ? "" : ", ") + corrected.key + valueUsed(used, corrected.key);
            }
        }
        if (!keys.empty())
        {
            line += (line.empty() ? "" : "; ") + std::string(clause) + keys;
        }
    }
    engine::log("Savedata: %s held %s", getFileName().c_str(), line.c_str());
}

std::string CSavedataBase::makeStoredText()
{
    FieldMap fields;
    writeFields(fields);
    return savedatatext::encode(fields);
}

std::unordered_set<std::string> CSavedataBase::keyNames()
{
    FieldMap own;
    writeFields(own);
    std::unordered_set<std::string> names;
    for (const auto& pair : own)
    {
        names.insert(withoutRecordId(pair.first));
    }
    return names;
}

bool CSavedataBase::isOwnText(const std::string& text, const std::unordered_set<std::string>& otherKeys)
{
    FieldMap fields;
    if (savedatatext::decode(text, fields) != savedatatext::DecodeResult::Ok)
    {
        return false;
    }
    const std::unordered_set<std::string> names = keyNames();
    bool anyOwn = false;
    for (const auto& pair : fields)
    {
        const std::string name = withoutRecordId(pair.first);
        if (names.count(name) != 0)
        {
            anyOwn = true;
        }
        else if (otherKeys.count(name) != 0)
        {
            return false;
        }
    }
    // A section that writes no key now (a table that loaded no rows) has nothing to tell its text by.
    return anyOwn || names.empty();
}

bool CSavedataBase::stageSave(bool force, std::string& text, bool& ok)
{
    ok = true;
    if (!force && !mDirty)
    {
        return false;
    }
    errno = 0;
    if (!keepPendingTexts())
    {
        // A forced save of a clean section that fails must be tried again at the next ordinary one.
        mDirty = true;
        ok = false;
        reportSavedataSaveError(getFileName(), getSaveFailureCause(errno));
        return false;
    }
    text = makeStoredText();
    return true;
}

void CSavedataBase::putInStore(const std::string& text)
{
    writeUserDefault(getFileName(), text);
}

bool CSavedataBase::finishSave(const std::string& text)
{
    // The atomic writer leaves the cause of a failure in errno.
    errno = 0;
    if (!writeFile(getFilePath(), text))
    {
        mDirty = true;
        reportSavedataSaveError(getFileName(), getSaveFailureCause(errno));
        return false;
    }
    mDirty = false;
    return true;
}

bool CSavedataBase::save(bool force)
{
    std::string text;
    bool ok = true;
    if (!stageSave(force, text, ok))
    {
        return ok;
    }
    // The journal first, as for every save: a journal left on disk (a save that could not write every
    // file) takes this text in place of its own, or a later load would bring the file back to the older one.
    savejournal::Entries entries;
    const char* why = nullptr;
    const savejournal::Found left = savejournal::read(entries, why);
    if (left == savejournal::Found::Refused || left == savejournal::Found::Unreadable)
    {
        SavedataAside journalAside;
        const SavedataAside::Result kept = journalAside.moveAside(savejournal::path());
        engine::log("Savedata: the save journal is refused: %s; %s", why,
                    journalAside.describe(kept).c_str());
        if (kept == SavedataAside::Result::InTheWay)
        {
            markFailed();
            reportSavedataSaveError(savejournal::kFileName, getSaveFailureCause(errno));
            return false;
        }
        entries.clear();
    }
    const auto own =
        std::find_if(entries.begin(), entries.end(),
                     [this](const savejournal::Entry& entry) { return entry.name == getFileName(); });
    savejournal::Entry& entry = own != entries.end() ? *own : entries.emplace_back();
    entry.name = getFileName();
    entry.text = text;
    entry.before = savejournal::fileStamp(getFilePath());
    errno = 0;
    if (!savejournal::write(entries))
    {
        engine::log("Savedata: %s not saved: the save journal cannot be written", getFileName().c_str());
        markFailed();
        reportSavedataSaveError(savejournal::kFileName, getSaveFailureCause(errno));
        return false;
    }
    putInStore(text);
    if (!flushUserDefaults())
    {
        engine::log("Savedata: %s not saved: the user-defaults store cannot be written",
                    getFileName().c_str());
        markFailed();
        return false;
    }
    if (!finishSave(text))
    {
        return false;
    }
    // A journal of another save stays for the container's next save or load to finish.
    if (left != savejournal::Found::Whole && !savejournal::remove())
    {
        engine::log("Savedata: the save journal cannot be removed; the next load finds the files up to date");
    }
    return true;
}

bool CSavedataBase::flushUserDefaults()
{
    // The user-defaults copy is read first at load, so it must never be older than the file; it changes
    // only once the journal holds the save, which a load finishes in it too.
    engine::UserDefault* store = engine::UserDefault::getInstance();
    errno = 0;
    if (store->flush())
    {
        return true;
    }
    const SaveFailureCause cause = getSaveFailureCause(errno);
    // Where no store can exist at all the files are what the next load reads: holding them back too
    // would lose everything. That case is reported at load.
    if (engine::UserDefault::isStorePathBlocked())
    {
        return true;
    }
    const std::string& path = engine::UserDefault::getStoreFilePath();
    reportSavedataSaveError(path.substr(path.rfind('/') + 1), cause);
    return false;
}

bool CSavedataBase::load()
{
    const std::string name = getFileName();
    if (loadFromUserDefault(name))
    {
        return true;
    }
    return loadFromFile(getFilePath());
}

bool CSavedataBase::loadInPlaceOfFile(const std::string& text)
{
    // The file is behind: the next save writes it, whatever was read.
    mDirty = true;
    return loadFromUserDefault(getFileName()) || parse(text);
}

std::string CSavedataBase::getFilePath() const
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files)
    {
        return std::string();
    }
    return files->getWritablePath() + getFileName();
}

bool CSavedataBase::writeFile(const std::string& path, const std::string& text)
{
    if (path.empty())
    {
        engine::log("Savedata: no writable folder for %s", getFileName().c_str());
        return false;
    }
    return engine::FileUtils::writeFileAtomically(path, text.data(), text.size());
}

void CSavedataBase::writeUserDefault(const std::string& key, const std::string& text)
{
    engine::UserDefault::getInstance()->setStringForKey(key.c_str(), text);
}

bool CSavedataBase::loadFromUserDefault(const std::string& key)
{
    const std::string text = engine::UserDefault::getInstance()->getStringForKey(key.c_str());
    if (text.empty())
    {
        return false;
    }
    return parse(text);
}

bool CSavedataBase::loadFromFile(const std::string& path)
{
    if (path.empty())
    {
        return true;
    }
    std::string contents;
    switch (readWholeFile(path, contents))
    {
    case ReadResult::Missing:
        return true;
    case ReadResult::Failed:
    {
        // Moved aside rather than left to be replaced by the next save; until it is out of the way no save
        // may replace it.
        const SavedataAside::Result kept = mAside.moveAside(path);
        engine::log("Savedata: %s cannot be read (not a regular file, too large or no access); %s", path.c_str(),
                    mAside.describe(kept).c_str());
        mFileToMoveAside = kept == SavedataAside::Result::InTheWay;
        reportSavedataLoadError(getFileName(), "1");
        return false;
    }
    case ReadResult::Ok:
        break;
    }
    // A file read as its first token, but kept whole when that does not read: what can be mended by hand.
    return parse(firstToken(contents), &contents);
}

bool CSavedataBase::parse(const std::string& text, const std::string* stored)
{
    FieldMap fields;
    switch (savedatatext::decode(text, fields))
    {
    case savedatatext::DecodeResult::Ok:
        readFields(fields);
        return true;
    case savedatatext::DecodeResult::Empty:
        engine::log("Savedata: %s is empty", getFileName().c_str());
        reportSavedataLoadError(getFileName(), "2");
        return false;
    case savedatatext::DecodeResult::BadSyntax:
    case savedatatext::DecodeResult::NotObject:
        break;
    }
    const std::string& whole = stored ? *stored : text;
    const SavedataAside::Result kept = keepText(whole);
    engine::log("Savedata: %s holds a text that cannot be read; %s", getFileName().c_str(),
                mAside.describe(kept).c_str());
    if (kept == SavedataAside::Result::InTheWay)
    {
        mPendingTexts.push_back(whole);
    }
    reportSavedataLoadError(getFileName(), "1");
    return false;
}

bool CSavedataBase::keepPendingTexts()
{
    if (mFileToMoveAside)
    {
        const std::string path = getFilePath();
        const engine::FileUtils* files = engine::FileUtils::getInstance();
        const bool stillThere = files && (files->isFileExist(path) || files->isDirectoryExist(path));
        if (stillThere && mAside.moveAside(path) == SavedataAside::Result::InTheWay)
        {
            engine::log("Savedata: %s not saved: the unreadable file in its place cannot be kept aside",
                        getFileName().c_str());
            return false;
        }
        mFileToMoveAside = false;
    }
    while (!mPendingTexts.empty())
    {
        if (keepText(mPendingTexts.back()) == SavedataAside::Result::InTheWay)
        {
            engine::log("Savedata: %s not saved: its unreadable old text cannot be kept aside yet",
                        getFileName().c_str());
            return false;
        }
        mPendingTexts.pop_back();
    }
    return true;
}

SavedataAside::Result CSavedataBase::keepText(const std::string& text)
{
    const std::string base = getFilePath();
    if (base.empty())
    {
        return SavedataAside::Result::InTheWay;
    }
    return mAside.keep(base, [&] { return writeAsideCopy(base, text); });
}

std::string CSavedataBase::keyWithId(const std::string& key, uint32_t id)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "_%u", id);
    return key + digits;
}

void CSavedataBase::setUInt(FieldMap& fields, const std::string& key, uint32_t value)
{
    fields[key] = picojson::value(static_cast<double>(value));
}

void CSavedataBase::setUInt64(FieldMap& fields, const std::string& key, uint64_t value)
{
    fields[key] = picojson::value(static_cast<double>(value));
}

void CSavedataBase::setBool(FieldMap& fields, const std::string& key, bool value)
{
    fields[key] = picojson::value(value);
}

void CSavedataBase::setFloat(FieldMap& fields, const std::string& key, float value)
{
    // A non-finite number has no JSON form; writing one would make the whole section unreadable.
    fields[key] = picojson::value(std::isfinite(value) ? static_cast<double>(value) : 0.0);
}

void CSavedataBase::setString(FieldMap& fields, const std::string& key, const std::string& value)
{
    fields[key] = picojson::value(value);
}

void CSavedataBase::setUIntWithId(FieldMap& fields, const std::string& key, uint32_t id, uint32_t value)
{
    setUInt(fields, keyWithId(key, id), value);
}

void CSavedataBase::setUInt64WithId(FieldMap& fields, const std::string& key, uint32_t id, uint64_t value)
{
    setUInt64(fields, keyWithId(key, id), value);
}

void CSavedataBase::setBoolWithId(FieldMap& fields, const std::string& key, uint32_t id, bool value)
{
    setBool(fields, keyWithId(key, id), value);
}

void CSavedataBase::setFloatWithId(FieldMap& fields, const std::string& key, uint32_t id, float value)
{
    setFloat(fields, keyWithId(key, id), value);
}

bool CSavedataBase::getUInt(const FieldMap& fields, const std::string& key, uint32_t& target)
{
    double number = 0.0;
    if (!storedNumber(fields, key, number))
    {
        return false;
    }
    toUnsignedInRange<uint32_t>(number, UINT32_MAX, target);
    return true;
}

bool CSavedataBase::getUInt64(const FieldMap& fields, const std::string& key, uint64_t& target)
{
    double number = 0.0;
    if (!storedNumber(fields, key, number))
    {
        return false;
    }
    toUnsignedInRange<uint64_t>(number, UINT64_MAX, target);
    return true;
}

bool CSavedataBase::getBool(const FieldMap& fields, const std::string& key, bool& target)
{
    const picojson::value* value = findValue(fields, key);
    if (!value || !value->is<bool>())
    {
        return false;
    }
    target = value->get<bool>();
    return true;
}

bool CSavedataBase::getFloat(const FieldMap& fields, const std::string& key, float& target)
{
    double number = 0.0;
    if (!storedNumber(fields, key, number))
    {
        return false;
    }
    toFloatInRange(number, -FLT_MAX, FLT_MAX, target);
    return true;
}

bool CSavedataBase::getString(const FieldMap& fields, const std::string& key, std::string& target)
{
    const picojson::value* value = findValue(fields, key);
    if (!value || !value->is<std::string>())
    {
        return false;
    }
    target = value->get<std::string>();
    return true;
}

bool CSavedataBase::getUIntWithId(const FieldMap& fields, const std::string& key, uint32_t id,
                                  uint32_t& target)
{
    return getUInt(fields, keyWithId(key, id), target);
}

bool CSavedataBase::getUInt64WithId(const FieldMap& fields, const std::string& key, uint32_t id,
                                    uint64_t& target)
{
    return getUInt64(fields, keyWithId(key, id), target);
}

bool CSavedataBase::getBoolWithId(const FieldMap& fields, const std::string& key, uint32_t id, bool& target)
{
    return getBool(fields, keyWithId(key, id), target);
}

bool CSavedataBase::getFloatWithId(const FieldMap& fields, const std::string& key, uint32_t id, float& target)
{
    return getFloat(fields, keyWithId(key, id), target);
}

void CSavedataBase::FieldIO::note(const std::string& key, Correction why)
{
    const auto [found, added] = mNoted.emplace(key, mCorrections.size());
    if (!added)
    {
        mCorrections[found->second].why = why;
        return;
    }
    mCorrections.push_back({key, why});
}

bool CSavedataBase::FieldIO::readNumber(const std::string& key, double& number)
{
    const picojson::value* value = findValue(*mIn, key);
    if (!value)
    {
        note(key, Correction::Missing);
        return false;
    }
    if (!value->is<double>())
    {
        note(key, Correction::Type);
        return false;
    }
    number = value->get<double>();
    return std::isfinite(number);
}

void CSavedataBase::FieldIO::field(const std::string& key, uint32_t& value, uint32_t cap, uint32_t lowest)
{
    double number = 0.0;
    if (!mIn)
    {
        setUInt(*mOut, key, value);
    }
    else if (readNumber(key, number))
    {
        const bool outside = toUnsignedInRange(number, cap, value);
        noteWhole(key, number, outside, value < lowest);
        value = std::max(value, std::min(lowest, cap));
    }
}

void CSavedataBase::FieldIO::field(const std::string& key, uint64_t& value, uint64_t cap, uint64_t lowest)
{
    double number = 0.0;
    if (!mIn)
    {
        setUInt64(*mOut, key, value);
    }
    else if (readNumber(key, number))
    {
        const bool outside = toUnsignedInRange(number, cap, value);
        noteWhole(key, number, outside, value < lowest);
        value = std::max(value, std::min(lowest, cap));
    }
}

void CSavedataBase::FieldIO::noteWhole(const std::string& key, double number, bool outside, bool belowLowest)
{
    if (outside || belowLowest)
    {
        note(key, Correction::Range);
    }
    else if (number != std::trunc(number))
    {
        note(key, Correction::Fraction);
    }
}

void CSavedataBase::FieldIO::field(const std::string& key, float& value, float cap)
{
    double number = 0.0;
    if (!mIn)
    {
        setFloat(*mOut, key, value);
    }
    else if (readNumber(key, number) && toFloatInRange(number, 0.0f, cap, value))
    {
        note(key, Correction::Range);
    }
}

void CSavedataBase::FieldIO::field(const std::string& key, bool& value)
{
    if (!mIn)
    {
        setBool(*mOut, key, value);
        return;
    }
    const picojson::value* stored = findValue(*mIn, key);
    if (!stored)
    {
        note(key, Correction::Missing);
        return;
    }
    if (stored->is<bool>())
    {
        value = stored->get<bool>();
        return;
    }
    // A number is what a hand edit most likely meant as a flag.
    if (stored->is<double>())
    {
        value = stored->get<double>() != 0.0;
    }
    note(key, Correction::Type);
}

void CSavedataBase::FieldIO::field(const std::string& key, std::string& value)
{
    if (!mIn)
    {
        setString(*mOut, key, value);
    }
    else if (!getString(*mIn, key, value))
    {
        note(key, findValue(*mIn, key) ? Correction::Type : Correction::Missing);
    }
}

void CSavedataBase::FieldIO::choice(const std::string& key, uint32_t& value, uint32_t count)
{
    double number = 0.0;
    if (!mIn)
    {
        setUInt(*mOut, key, value);
    }
    else if (readNumber(key, number))
    {
        const double whole = std::trunc(number);
        if (whole >= 0.0 && whole < static_cast<double>(count))
        {
            value = static_cast<uint32_t>(whole);
            noteWhole(key, number, false, false);
        }
        else
        {
            note(key, Correction::Unknown);
        }
    }
}
