#pragma once

#include "game/savedata/SaveJournal.h"
#include "game/savedata/SavedataAside.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CSavedataAccount;
class CSavedataAchievement;
class CSavedataBase;
class CSavedataCombo;
class CSavedataConfig;
class CSavedataItem;
class CSavedataLog;
class CSavedataMap;
class CSavedataMission;
class CSavedataOrder;
class CSavedataPowerSpot;
class CSavedataQuest;
class CSavedataRummyMission;
class CSavedataShrine;
class CSavedataTemple;
class CSavedataTime;
class CSavedataUpgrade;
class CSavedataUser;
class CSavedataVillage;

// Every save section of one game: sixteen fixed sections and one map section per map of the master data.
// The master data must exist before the container is made.
class CSavedata
{
public:
    static constexpr int kSectionCount = 16;

    CSavedata();
    virtual ~CSavedata();

    CSavedata(const CSavedata&) = delete;
    CSavedata& operator=(const CSavedata&) = delete;

    // Writes every section that is dirty (all of them when forced). Refused with false before the first
    // load, so defaults never replace a stored game that was not read yet. Every section is tried; false
    // when any could not be written (those stay dirty). The save journal (SaveJournal.h) is written first,
    // then the user-defaults store is flushed once, then the files are replaced; the journal is removed once
    // every file is written. A journal that cannot be written fails the save before the store or any file
    // changes; a store that cannot be written fails it before any file, the journal kept for the next save
    // or load to finish. A journal left by an earlier save that could not write every file is replaced by
    // this save's, which takes over each text of it whose file is still behind and writes that file too
    // (when one of its files was written after it, it is kept aside instead, whole).
    // A save that wrote everything it had to ends a run of failures (reportSavedataSaved).
    virtual bool save(bool force);
    // Writes those of the sections that are dirty as save does, as one: one journal and one flush of the
    // store. For one change of the game that spans sections (an order given:
    // its reward, the order and the items), which a kill must never leave half saved.
    bool saveTogether(const std::vector<CSavedataBase*>& sections);
    // Loads every section; false when any could not be read (it keeps its defaults), when a save journal
    // was refused or when the user-defaults store is blocked or was found damaged (each reported once).
    // Marks the container loaded either way. A save journal left by an interrupted save is finished first;
    // account.dat is then read and gives the store back what it lacks before any load error is reported.
    virtual bool load();

    virtual CSavedataUser* getSavedataUser() const { return mpUser; }
    virtual CSavedataTemple* getSavedataTemple() const { return mpTemple; }
    virtual CSavedataVillage* getSavedataVillage() const { return mpVillage; }
    virtual CSavedataPowerSpot* getSavedataPowerSpot() const { return mpPowerSpot; }
    virtual CSavedataQuest* getSavedataQuest() const { return mpQuest; }
    virtual CSavedataItem* getSavedataItem() const { return mpItem; }
    virtual CSavedataOrder* getSavedataOrder() const { return mpOrder; }
    virtual CSavedataMission* getSavedataMission() const { return mpMission; }
    virtual CSavedataShrine* getSavedataShrine() const { return mpShrine; }
    virtual CSavedataCombo* getSavedataCombo() const { return mpCombo; }
    virtual CSavedataUpgrade* getSavedataUpgrade() const { return mpUpgrade; }
    virtual CSavedataTime* getSavedataTime() const { return mpTime; }
    virtual CSavedataLog* getSavedataLog() const { return mpLog; }
    virtual CSavedataAchievement* getSavedataAchievement() const { return mpAchievement; }
    virtual CSavedataRummyMission* getSavedataRummyMission() const { return mpRummyMission; }
    virtual CSavedataConfig* getSavedataConfig() const { return mpConfig; }

    // The copy of the values kept in the user-defaults store; saved and loaded with the others.
    CSavedataAccount* getSavedataAccount() const { return mpAccount; }

    // Null for a number without a map section.
    CSavedataMap* getSavedataMap(unsigned mapNo) const;

    // Replaces every section with a new one holding its defaults (the loaded flag stays).
    void createParts();

    bool isLoaded() const { return mLoaded; }
    // Whether the last load had a section that could not be read and kept its defaults (a damaged
    // user-defaults store alone keeps none: every section is then read from its file).
    bool didSectionKeepDefaults() const { return mSectionKeptDefaults; }
    // Set once a load has read account.dat and put its values back into the store.
    bool isAccountLoaded() const { return mAccountLoaded; }

private:
    void releaseParts();
    // The sections' dirty ones (all when forced) written as one save; false when any could not be.
    bool writeSections(const std::vector<CSavedataBase*>& sections, bool force);
    bool journalOnDisk() const;
    // The journal on disk; Refused (why saying why) also when it is whole but names a section this game
    // does not have or holds a text under a section's name that is not that section's (CSavedataBase::
    // isOwnText). *stamped as savejournal::read.
    savejournal::Found readJournal(savejournal::Entries& entries, const char*& why, bool* stamped = nullptr);
    // The state of each entry's file (in states) and the names of those written after the journal, but for
    // the files in `rewritten` (a save writes them anew). An unstamped journal (stamped false) is judged by
    // the store too.
    std::vector<std::string> filesWrittenAfter(const savejournal::Entries& entries, bool stamped,
                                               const std::set<std::string>& rewritten,
                                               std::vector<savejournal::FileState>& states) const;
    // A journal one of whose files was written after it: left whole, kept aside, with a log line naming
    // those files.
    void keepOverruledJournalAside(const std::vector<std::string>& newer);
    // Keeps a refused journal aside, or leaves it for the next save's journal to replace when every name
    // for a kept copy is taken. False when it stays in the way.
    bool keepRefusedJournalAside(const char* why);
    // The entries of a journal left on disk whose files are still behind and that the save does not
    // write anew; false (the failure reported) when a refused journal is in the way.
    bool takeOverLeftJournal(const std::vector<std::pair<CSavedataBase*, std::string>>& staged,
                             savejournal::Entries& carried);
    // False (the sections marked failed, the failure reported) when the journal cannot be written.
    bool writeJournal(const std::vector<std::pair<CSavedataBase*, std::string>>& staged,
                      const savejournal::Entries& carried);
    // Finishes the save a journal on disk holds, in the files and in the store: each file its save had yet
    // to write (as the journal found it, or gone) takes its text, and the store every text; when one of its
    // files was written after it, nothing is changed and the journal is kept aside, whole. A journal that is
    // not whole or not this game's is refused (reported and kept aside). The texts of the sections that
    // could not take theirs (the journal then stays), by file name.
    std::map<std::string, std::string> rollJournalForward(bool& refused);
    // The sixteen sections in their fixed order.
    CSavedataBase* sectionAt(int index) const;

    CSavedataUser* mpUser = nullptr;
    CSavedataTemple* mpTemple = nullptr;
    CSavedataVillage* mpVillage = nullptr;
    CSavedataPowerSpot* mpPowerSpot = nullptr;
    CSavedataQuest* mpQuest = nullptr;
    CSavedataItem* mpItem = nullptr;
    CSavedataOrder* mpOrder = nullptr;
    CSavedataMission* mpMission = nullptr;
    CSavedataShrine* mpShrine = nullptr;
    CSavedataCombo* mpCombo = nullptr;
    CSavedataUpgrade* mpUpgrade = nullptr;
    CSavedataTime* mpTime = nullptr;
    CSavedataLog* mpLog = nullptr;
    CSavedataAchievement* mpAchievement = nullptr;
    CSavedataRummyMission* mpRummyMission = nullptr;
    CSavedataConfig* mpConfig = nullptr;
    // Each map section holds one reference of the container's.
    std::map<unsigned, CSavedataMap*> mMaps;
    CSavedataAccount* mpAccount = nullptr;
    bool mLoaded = false;
    bool mSectionKeptDefaults = false;
    bool mAccountLoaded = false;
    // Where a refused journal is kept.
    SavedataAside mJournalAside;
};
