#pragma once

// The master tables as the readers take them: rows ended by "<EOL>", cells split by ",", no quoting. Each is
// written as assets/data/<table>.csv, one row a line, and compiled in by the build (game/CMakeLists.txt).
// item_list: one row per item, in id order.
extern const char* const kItemListCsv;
// combo_list: the festivals, the items that make up each, its rate and base time.
extern const char* const kComboListCsv;
// upgrade_list: the abilities, one row per level, bought with GP.
extern const char* const kUpgradeListCsv;
// spot_list: the ruins, the ability kind each one holds and its stamina cost.
extern const char* const kSpotListCsv;
// achievement_list: the titles, the condition that earns each and its reward.
extern const char* const kAchievementListCsv;
// village_list: the settlements, 30 towns, then 37 small villages.
extern const char* const kVillageListCsv;
// quest_list: the villagers' quests, three per town, in the order of the towns' numbers.
extern const char* const kQuestListCsv;
// map_character_list: clients, then talk-only animals, then event characters.
extern const char* const kMapCharacterListCsv;
// rummy_list: the guide's missions, each map's list ending with the whole area restored.
extern const char* const kRummyListCsv;
// text_list: the text table.
extern const char* const kTextListCsv;
