#include "engine/core/Log.h"

int main(int, char**)
{
    engine::log("quorax: engine core ready");
    return 0;
}
