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
#include <utility>
#include <vector>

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
    return writeSections(sections, false);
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
    // One flush for all, and before any file: the copy read first is never older than a file.
    if (!CSavedataBase::flushUserDefaults())
    {
        engine::log("Savedata: not saved: the user-defaults store cannot be written");
        for (const auto& pair : staged)
        {
            pair.first->markFailed();
        }
        return false;
    }
    // A journal on disk (a save that could not write every file) is replaced: what it held for a section
    // not staged now is in that section's file already, or the section would still be dirty.
    const bool journaled = staged.size() > 1 || journalOnDisk();
    if (journaled && !writeJournal(staged))
    {
        return false;
    }
    bool allWritten = true;
    for (const auto& [section, text] : staged)
    {
        allWritten = section->finishSave(text) && allWritten;
    }
    // While a file is behind, the journal stays for the next load to finish the save.
    if (journaled && allWritten && !savejournal::remove())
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

bool CSavedata::writeJournal(const std::vector<std::pair<CSavedataBase*, std::string>>& staged)
{
    const auto fail = [&](const char* why)
    {
        engine::log("Savedata: not saved: %s", why);
        for (const auto& pair : staged)
        {
            pair.first->markFailed();
        }
        return false;
    };
    errno = 0;
    if (mJournalToMoveAside && journalOnDisk() &&
        engine::FileUtils::moveAside(savejournal::path(), savejournal::kAsideSuffix).empty())
    {
        reportSavedataSaveError(savejournal::kFileName, getSaveFailureCause(errno));
        return fail("the unreadable save journal in the way cannot be kept aside");
    }
    mJournalToMoveAside = false;
    savejournal::Entries entries;
    entries.reserve(staged.size());
    for (const auto& [section, text] : staged)
    {
        entries.emplace_back(section->getFileName(), text);
    }
    errno = 0;
    if (!savejournal::write(entries))
    {
        reportSavedataSaveError(savejournal::kFileName, getSaveFailureCause(errno));
        return fail("the save journal cannot be written");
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
    const savejournal::Found found = savejournal::read(entries, why);
    if (found == savejournal::Found::None)
    {
        return behind;
    }
    if (found == savejournal::Found::Whole)
    {
        std::set<std::string> names;
        for (int i = 0; i < kSectionCount; ++i)
        {
            names.insert(sectionAt(i)->getFileName());
        }
        for (const auto& pair : mMaps)
        {
            names.insert(pair.second->getFileName());
        }
        names.insert(mpAccount->getFileName());
        for (const auto& entry : entries)
        {
            if (!names.count(entry.first))
            {
                why = "it names a section this game does not have";
            }
        }
    }
    if (why)
    {
        const std::string kept = engine::FileUtils::moveAside(savejournal::path(), savejournal::kAsideSuffix);
        mJournalToMoveAside = kept.empty();
        engine::log("Savedata: the save journal is refused: %s; %s; the sections are read without it", why,
                    kept.empty() ? "it cannot be kept aside" : ("kept as " + kept).c_str());
        reportSavedataLoadError(savejournal::kFileName, "1");
        refused = true;
        return behind;
    }
    // The save it holds was interrupted (or its files were all written and the journal not yet removed):
    // each file takes its text, unless it holds it already.
    const std::string folder = engine::FileUtils::getInstance()->getWritablePath();
    for (const auto& [name, text] : entries)
    {
        std::string current;
        const bool upToDate = engine::FileUtils::readRegularFile(folder + name, current, text.size()) ==
                                  engine::FileUtils::ReadResult::Ok &&
                              current == text;
        errno = 0;
        if (!upToDate && !engine::FileUtils::writeFileAtomically(folder + name, text.data(), text.size()))
        {
            reportSavedataSaveError(name, getSaveFailureCause(errno));
            behind.emplace(name, text);
        }
    }
    if (!behind.empty())
    {
        engine::log("Savedata: the save journal is kept: %zu section file(s) cannot take its text; those "
                    "sections are read from it",
                    behind.size());
        return behind;
    }
    engine::log("Savedata: the save journal of an interrupted save was finished (%zu sections)",
                entries.size());
    if (!savejournal::remove())
    {
        engine::log("Savedata: the finished save journal cannot be removed");
    }
    return behind;
}
