#include "game/savedata/CSavedata.h"

#include "engine/core/Log.h"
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
#include "game/savedata/SavedataLoadReport.h"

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
        if (result)
        {
            reportSavedataSaved();
        }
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
    for (const auto& [section, text] : staged)
    {
        const bool written = section->finishSave(text);
        result = result && written;
    }
    if (result)
    {
        reportSavedataSaved();
    }
    return result;
}

bool CSavedata::load()
{
    // The store's values come back from account.dat before anything can read them. A report is signed
    // with the player's id, so even one about account.dat itself waits until then.
    std::vector<std::pair<std::string, std::string>> held;
    SavedataLoadReporter reporter = setSavedataLoadReporter(
        [&held](const std::string& fileName, const char* value) { held.emplace_back(fileName, value); });
    mSectionKeptDefaults = !mpAccount->load();
    mpAccount->restoreToStore();
    mAccountLoaded = true;
    setSavedataLoadReporter(std::move(reporter));
    for (const auto& [fileName, value] : held)
    {
        reportSavedataLoadError(fileName, value.c_str());
    }
    // Opened by the account's load: what it found in its place is known only once it has looked.
    engine::UserDefault* store = engine::UserDefault::getInstance();
    bool result = !mSectionKeptDefaults;
    if (engine::UserDefault::isStorePathBlocked() || (store && store->wasFoundDamaged()))
    {
        const std::string& path = engine::UserDefault::getStoreFilePath();
        reportSavedataLoadError(path.substr(path.rfind('/') + 1), "1");
        result = false;
    }
    for (int i = 0; i < kSectionCount; ++i)
    {
        const bool loaded = sectionAt(i)->load();
        mSectionKeptDefaults = mSectionKeptDefaults || !loaded;
    }
    for (const auto& pair : mMaps)
    {
        const bool loaded = pair.second->load();
        mSectionKeptDefaults = mSectionKeptDefaults || !loaded;
    }
    mLoaded = true;
    return result && !mSectionKeptDefaults;
}
