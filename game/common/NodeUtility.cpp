#include "game/common/NodeUtility.h"

int getLanguageCode()
{
    return 9;
}
