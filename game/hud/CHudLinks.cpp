/*
 * Keeps one CHudLinks, built on first use, which set replaces as a whole.
 */
#include "game/hud/CHudLinks.h"

namespace
{

CHudLinks& links()
{
    static CHudLinks value;
    return value;
}

} // namespace

const CHudLinks& CHudLinks::get()
{
    return links();
}

void CHudLinks::set(CHudLinks value)
{
    links() = std::move(value);
}
