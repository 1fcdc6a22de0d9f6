#include "game/savedata/CSavedata.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/data/CDatabase.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataRummyMission.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SaveJournal.h"
#include "game/savedata/SavedataLoadReport.h"

#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

std::string writableFolder()
{
    const engine::FileUtils* files = engine::FileUtils::getInstance();
    return files ? files->getWritablePath() : std::string();
}

} // namespace

CSavedata::CSavedata()
{
    createParts();
}

CSavedata::~CSavedata()
{
    releaseParts();
}

CSavedataBase* CSavedata::sectionAt(int index) const
{
    CSavedataBase* const sections[kSectionCount] = {
        mpUser,   mpTemple, mpVillage, mpPowerSpot, mpQuest, mpItem,        mpOrder,        mpMission,
        mpShrine, mpCombo,  mpUpgrade, mpTime,      mpLog,   mpAchievement, mpRummyMission, mpConfig,
    };
    return index >= 0 && index < kSectionCount ? sections[index] : nullptr;
}

void CSavedata::releaseParts()
{
    for (int i = 0; i < kSectionCount; ++i)
    {
        if (CSavedataBase* section = sectionAt(i))
        {
            section->release();
        }
    }
    mpUser = nullptr;
    mpTemple = nullptr;
    mpVillage = nullptr;
    mpPowerSpot = nullptr;
    mpQuest = nullptr;
    mpItem = nullptr;
    mpOrder = nullptr;
    mpMission = nullptr;
    mpShrine = nullptr;
    mpCombo = nullptr;
    mpUpgrade = nullptr;
    mpTime = nullptr;
    mpLog = nullptr;
    mpAchievement = nullptr;
    mpRummyMission = nullptr;
    mpConfig = nullptr;
    for (auto& pair : mMaps)
    {
        pair.second->release();
    }
    mMaps.clear();
    if (mpAccount)
    {
        mpAccount->release();
        mpAccount = nullptr;
    }
}

void CSavedata::createParts()
{
    releaseParts();
    mpUser = new CSavedataUser();
    mpTemple = new CSavedataTemple();
    mpVillage = new CSavedataVillage();
    mpPowerSpot = new CSavedataPowerSpot();
    mpQuest = new CSavedataQuest();
    mpItem = new CSavedataItem();
    mpOrder = new CSavedataOrder();
    mpMission = new CSavedataMission();
    mpShrine = new CSavedataShrine();
    mpCombo = new CSavedataCombo();
    mpUpgrade = new CSavedataUpgrade();
    mpTime = new CSavedataTime();
    mpLog = new CSavedataLog();
    mpAchievement = new CSavedataAchievement();
    mpRummyMission = new CSavedataRummyMission();
    mpConfig = new CSavedataConfig();
    const unsigned mapCount = CDatabase::getMapCount();
    for (unsigned mapNo = 1; mapNo <= mapCount; ++mapNo)
    {
        mMaps[mapNo] = new CSavedataMap(mapNo);
    }
    mpAccount = new CSavedataAccount();
}

CSavedataMap* CSavedata::getSavedataMap(unsigned mapNo) const
{
    const auto found = mMaps.find(mapNo);
    return found != mMaps.end() ? found->second : nullptr;
}

bool CSavedata::save(bool force)
{
    if (!mLoaded)
    {
        engine::log("Savedata: not saved, nothing was loaded yet");
        return false;
    }
    mpAccount->takeFromStore();
    std::vector<CSavedataBase*> sections;
    sections.reserve(mMaps.size() + kSectionCount + 1);
    for (const auto& pair : mMaps)
    {
        sections.push_back(pair.second);
    }
    for (int i = 0; i < kSectionCount; ++i)
    {
        sections.push_back(sectionAt(i));
    }
    sections.push_back(mpAccount);
    const bool result = writeSections(sections, force);
    if (result)
    {
        reportSavedataSaved();
    }
    return result;
}

bool CSavedata::saveTogether(const std::vector<CSavedataBase*>& sections)
{
    if (!mLoaded)
    {
        engine::log("Savedata: not saved, nothing was loaded yet");
        return false;
    }
    const bool result = writeSections(sections, false);
    if (result)
    {
        reportSavedataSaved();
    }
    return result;
}

bool CSavedata::writeSections(const std::vector<CSavedataBase*>& sections, bool force)
{
    bool result = true;
    std::vector<std::pair<CSavedataBase*, std::string>> staged;
    for (CSavedataBase* section : sections)
    {
        std::string text;
        bool ok = true;
        if (section->stageSave(force, text, ok))
        {
            staged.emplace_back(section, std::move(text));
        }
        result = result && ok;
    }
    if (staged.empty())
    {
        return result;
    }
    const auto failAll = [&staged]
    {
        for (const auto& pair : staged)
        {
            pair.first->markFailed();
        }
        return false;
    };
    // A journal on disk (a save that could not write every file) is replaced, never dropped: what it holds
    // for a file still behind goes into this save's journal and is written with it, or a kill (or a section
    // left out here) would leave that earlier save half applied.
    savejournal::Entries carried;
    if (journalOnDisk() && !takeOverLeftJournal(staged, carried))
    {
        return failAll();
    }
    // The journal before anything else changes: from here on a kill leaves a save the next load finishes.
    if (!writeJournal(staged, carried))
    {
        return failAll();
    }
    // One flush for all, and before any file: the copy read first is never older than a file. When it
    // fails the journal stays: it holds the save, which the next save or load finishes.
    for (const auto& [section, text] : staged)
    {
        section->putInStore(text);
    }
    if (!CSavedataBase::flushUserDefaults())
    {
        engine::log("Savedata: not saved: the user-defaults store cannot be written");
        return failAll();
    }
    bool allWritten = true;
    for (const auto& [section, text] : staged)
    {
        allWritten = section->finishSave(text) && allWritten;
    }
    const std::string folder = writableFolder();
    for (const savejournal::Entry& entry : carried)
    {
        errno = 0;
        if (!engine::FileUtils::writeFileAtomically(folder + entry.name, entry.text.data(),
                                                    entry.text.size()))
        {
            reportSavedataSaveError(entry.name, getSaveFailureCause(errno));
            allWritten = false;
        }
    }
    // While a file is behind, the journal stays for the next load to finish the save.
    if (allWritten && !savejournal::remove())
    {
        engine::log("Savedata: the save journal cannot be removed; the next load finds the files up to date");
    }
    return result && allWritten;
}

bool CSavedata::journalOnDisk() const
{
    const std::string path = savejournal::path();
    struct stat info;
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

savejournal::Found CSavedata::readJournal(savejournal::Entries& entries, const char*& why, bool* stamped)
{
    const savejournal::Found found = savejournal::read(entries, why, stamped);
    if (found != savejournal::Found::Whole)
    {
        return found;
    }
    std::map<std::string, CSavedataBase*> byName;
    for (int i = 0; i < kSectionCount; ++i)
    {
        byName[sectionAt(i)->getFileName()] = sectionAt(i);
    }
    for (const auto& pair : mMaps)
    {
        byName[pair.second->getFileName()] = pair.second;
    }
    byName[mpAccount->getFileName()] = mpAccount;
    std::unordered_set<std::string> everyKey;
    for (const auto& pair : byName)
    {
        const std::unordered_set<std::string> keys = pair.second->keyNames();
        everyKey.insert(keys.begin(), keys.end());
    }
    for (const savejournal::Entry& entry : entries)
    {
        const auto section = byName.find(entry.name);
        if (section == byName.end())
        {
            why = "it names a section this game does not have";
        }
        else if (!section->second->isOwnText(entry.text, everyKey))
        {
            why = "it holds a text under a section's name that is not that section's";
        }
        if (why)
        {
            entries.clear();
            return savejournal::Found::Refused;
        }
    }
    return found;
}

std::vector<std::string> CSavedata::filesWrittenAfter(const savejournal::Entries& entries, bool stamped,
                                                      const std::set<std::string>& rewritten,
                                                      std::vector<savejournal::FileState>& states) const
{
    const std::string folder = writableFolder();
    engine::UserDefault* store = stamped ? nullptr : engine::UserDefault::getInstance();
    std::vector<std::string> newer;
    states.clear();
    for (const savejournal::Entry& entry : entries)
    {
        savejournal::FileState state = savejournal::stateOf(entry, folder);
        // A journal of the release before does not say what its files held. That release flushed the store
        // before its journal, so a store holding another text for a file it had yet to write was written
        // by a later save, whose file the journal must not take back.
        if (store && state == savejournal::FileState::Behind &&
            savejournal::fileStamp(folder + entry.name) != savejournal::kNoFile)
        {
            const std::string inStore = store->getStringForKey(entry.name.c_str());
            if (!inStore.empty() && inStore != entry.text)
            {
                state = savejournal::FileState::Newer;
            }
        }
        if (state == savejournal::FileState::Newer && rewritten.count(entry.name) == 0)
        {
            newer.push_back(entry.name);
        }
        states.push_back(state);
    }
    return newer;
}

void CSavedata::keepOverruledJournalAside(const std::vector<std::string>& newer)
{
    std::string names;
    for (const std::string& name : newer)
    {
        names += (names.empty() ? "" : ", ") + name;
    }
    const SavedataAside::Result kept = mJournalAside.moveAside(savejournal::path());
    engine::log(
        "Savedata: the save journal is left whole, none of its files changed: %s written after it; %s",
        names.c_str(), mJournalAside.describe(kept).c_str());
}

bool CSavedata::keepRefusedJournalAside(const char* why)
{
    const SavedataAside::Result kept = mJournalAside.moveAside(savejournal::path());
    const int error = errno;
    engine::log("Savedata: the save journal is refused: %s; %s", why, mJournalAside.describe(kept).c_str());
    errno = error;
    return kept != SavedataAside::Result::InTheWay;
}

bool CSavedata::takeOverLeftJournal(const std::vector<std::pair<CSavedataBase*, std::string>>& staged,
                                    savejournal::Entries& carried)
{
    savejournal::Entries left;
    const char* why = nullptr;
    switch (readJournal(left, why))
    {
    case savejournal::Found::None:
        return true;
    case savejournal::Found::Refused:
    case savejournal::Found::Unreadable:
        if (keepRefusedJournalAside(why))
        {
            return true;
        }
        reportSavedataSaveError(savejournal::kFileName, getSaveFailureCause(errno));
        engine::log("Savedata: not saved: the refused save journal in the way cannot be kept aside");
        return false;
    case savejournal::Found::Whole:
        break;
    }
    std::set<std::string> written;
    for (const auto& pair : staged)
    {
        written.insert(pair.first->getFileName());
    }
    // Decided as a whole: a file another writer changed since leaves the whole journal, never part of it.
    std::vector<savejournal::FileState> states;
    const std::vector<std::string> newer = filesWrittenAfter(left, true, written, states);
    if (!newer.empty())
    {
        keepOverruledJournalAside(newer);
        return true;
    }
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (!written.count(left[i].name) && states[i] == savejournal::FileState::Behind)
        {
            carried.push_back(std::move(left[i]));
        }
    }
    return true;
}

bool CSavedata::writeJournal(const std::vector<std::pair<CSavedataBase*, std::string>>& staged,
                             const savejournal::Entries& carried)
{
    const std::string folder = writableFolder();
    savejournal::Entries entries;
    entries.reserve(staged.size() + carried.size());
    for (const auto& [section, text] : staged)
    {
        entries.push_back({section->getFileName(), text, std::string()});
    }
    entries.insert(entries.end(), carried.begin(), carried.end());
    // What each file holds now: a load finishes this save only over files as it found them.
    for (savejournal::Entry& entry : entries)
    {
        entry.before = folder.empty() ? std::string() : savejournal::fileStamp(folder + entry.name);
    }
    errno = 0;
    if (!savejournal::write(entries))
    {
        reportSavedataSaveError(savejournal::kFileName, getSaveFailureCause(errno));
        engine::log("Savedata: not saved: the save journal cannot be written");
        return false;
    }
    return true;
}

bool CSavedata::load()
{
    // The store's values come back from account.dat before anything can read them. A report is signed
    // with the player's id, so even one about account.dat itself waits until then.
    std::vector<std::pair<std::string, std::string>> held;
    SavedataLoadReporter reporter = setSavedataLoadReporter(
        [&held](const std::string& fileName, const char* value) { held.emplace_back(fileName, value); });
    // A save a kill interrupted is finished before any file is read, account.dat's too.
    bool journalRefused = false;
    const std::map<std::string, std::string> behind = rollJournalForward(journalRefused);
    const auto loadSection = [&behind](CSavedataBase* section)
    {
        const auto found = behind.find(section->getFileName());
        return found != behind.end() ? section->loadInPlaceOfFile(found->second) : section->load();
    };
    mSectionKeptDefaults = !loadSection(mpAccount);
    mpAccount->restoreToStore();
    mAccountLoaded = true;
    setSavedataLoadReporter(std::move(reporter));
    for (const auto& [fileName, value] : held)
    {
        reportSavedataLoadError(fileName, value.c_str());
    }
    // Opened by the account's load: what it found in its place is known only once it has looked.
    engine::UserDefault* store = engine::UserDefault::getInstance();
    bool result = !mSectionKeptDefaults && !journalRefused;
    if (engine::UserDefault::isStorePathBlocked() || (store && store->wasFoundDamaged()))
    {
        const std::string& path = engine::UserDefault::getStoreFilePath();
        reportSavedataLoadError(path.substr(path.rfind('/') + 1), "1");
        result = false;
    }
    for (int i = 0; i < kSectionCount; ++i)
    {
        const bool loaded = loadSection(sectionAt(i));
        mSectionKeptDefaults = mSectionKeptDefaults || !loaded;
    }
    for (const auto& pair : mMaps)
    {
        const bool loaded = loadSection(pair.second);
        mSectionKeptDefaults = mSectionKeptDefaults || !loaded;
    }
    mLoaded = true;
    return result && !mSectionKeptDefaults;
}

std::map<std::string, std::string> CSavedata::rollJournalForward(bool& refused)
{
    refused = false;
    std::map<std::string, std::string> behind;
    savejournal::Entries entries;
    const char* why = nullptr;
    bool stamped = true;
    switch (readJournal(entries, why, &stamped))
    {
    case savejournal::Found::None:
        return behind;
    case savejournal::Found::Refused:
    case savejournal::Found::Unreadable:
        keepRefusedJournalAside(why);
        engine::log("Savedata: the sections are read without the refused save journal");
        reportSavedataLoadError(savejournal::kFileName, "1");
        refused = true;
        return behind;
    case savejournal::Found::Whole:
        break;
    }
    // The save it holds was interrupted (or its files were all written and the journal not yet removed).
    // Decided as a whole: each file still as the save found it, gone, or holding its text takes its text,
    // unless one of them was written after the journal; then none does.
    std::vector<savejournal::FileState> states;
    const std::vector<std::string> newer = filesWrittenAfter(entries, stamped, {}, states);
    if (!newer.empty())
    {
        keepOverruledJournalAside(newer);
        return behind;
    }
    const std::string folder = writableFolder();
    size_t written = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const savejournal::Entry& entry = entries[i];
        if (states[i] != savejournal::FileState::Behind)
        {
            continue;
        }
        errno = 0;
        if (engine::FileUtils::writeFileAtomically(folder + entry.name, entry.text.data(), entry.text.size()))
        {
            ++written;
            continue;
        }
        reportSavedataSaveError(entry.name, getSaveFailureCause(errno));
        behind.emplace(entry.name, entry.text);
    }
    // The store is read first: the save may not have reached it (the journal is written before it).
    engine::UserDefault* store = engine::UserDefault::getInstance();
    bool storeChanged = false;
    for (const savejournal::Entry& entry : store ? entries : savejournal::Entries())
    {
        if (store->getStringForKey(entry.name.c_str()) != entry.text)
        {
            store->setStringForKey(entry.name.c_str(), entry.text);
            storeChanged = true;
        }
        if (entry.name == mpAccount->getFileName() && CSavedataAccount::giveStoreValuesOf(entry.text))
        {
            storeChanged = true;
        }
    }
    if (storeChanged && !CSavedataBase::flushUserDefaults())
    {
        // Read from the journal until a save has written the store.
        for (const savejournal::Entry& entry : entries)
        {
            behind.emplace(entry.name, entry.text);
        }
        engine::log("Savedata: the save journal is kept: the user-defaults store cannot take its texts");
        return behind;
    }
    if (!behind.empty())
    {
        engine::log("Savedata: the save journal is kept: %zu section file(s) cannot take its text; those "
                    "sections are read from it",
                    behind.size());
        return behind;
    }
    if (written > 0)
    {
        engine::log("Savedata: the save journal of an interrupted save was finished (%zu sections)", written);
    }
    if (!savejournal::remove())
    {
        engine::log("Savedata: the finished save journal cannot be removed");
    }
    return behind;
}
