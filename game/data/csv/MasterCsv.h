#pragma once

// The CSV texts of the master tables, one source file each, kept apart from the code that reads them.
extern const char* const kItemListCsv;
extern const char* const kComboListCsv;
extern const char* const kUpgradeListCsv;
extern const char* const kSpotListCsv;
extern const char* const kAchievementListCsv;
extern const char* const kVillageListCsv;
extern const char* const kQuestListCsv;
extern const char* const kMapCharacterListCsv;
extern const char* const kRummyListCsv;
extern const char* const kTextListCsv;
