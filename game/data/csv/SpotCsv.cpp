// The ruins: the ability kind each one holds and its stamina cost.
#include "game/data/csv/MasterCsv.h"

// clang-format off
const char* const kSpotListCsv =
    "spot_list,,,,<EOL>"
    ",,,,<EOL>"
    "ID,名前,対象能力,,コスト<EOL>"
    "1,大岩之遗迹,大岩破坏,6,10<EOL>"
    "2,岩浆之遗迹,破坏岩浆,7,10<EOL>"
    "3,大岩浆之遗迹,大岩浆破坏,8,10<EOL>"
    "4,冰之遗迹,破坏冰块,9,10<EOL>"
    "5,大冰之遗迹,大冰破坏,10,10<EOL>"
    "6,恢复之遗迹,恢复速度,13,10<EOL>"
    "7,恢复之遗迹,恢复速度,13,10<EOL>"
    "8,恢复之遗迹,恢复速度,13,10<EOL>"
    "9,恢复之遗迹,恢复速度,13,10<EOL>"
    "10,恢复之遗迹,恢复速度,13,10<EOL>"
    "11,寻宝之遗迹,发现宝箱,19,10<EOL>"
    "12,强韧之遗迹,后退,20,10<EOL>"
    "13,舞蹈之遗迹,跳舞,21,10<EOL>"
    "14,超再生之遗迹,再生强化,22,10<EOL>";
// clang-format on
