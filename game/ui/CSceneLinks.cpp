/*
 * Keeps the one shared set of links in a function-local static, built on first use.
 */
#include "game/ui/CSceneLinks.h"

namespace
{

CSceneLinks& links()
{
    static CSceneLinks value;
    return value;
}

} // namespace

const CSceneLinks& CSceneLinks::get()
{
    return links();
}

void CSceneLinks::set(CSceneLinks value)
{
    links() = std::move(value);
}
