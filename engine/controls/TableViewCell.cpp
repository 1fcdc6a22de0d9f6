/*
 * Creates autoreleased list cells, giving null when allocation or init fails, and describes a cell
 * by its tag and row index, which reads -1 while no row is assigned.
 */
#include "engine/controls/TableViewCell.h"

#include <cstdio>
#include <new>

namespace engine
{
namespace extension
{

TableViewCell* TableViewCell::create()
{
    auto* cell = new (std::nothrow) TableViewCell();
    if (cell != nullptr && cell->init())
    {
        cell->autorelease();
        return cell;
    }
    delete cell;
    return nullptr;
}

std::string TableViewCell::getDescription() const
{
    char text[80];
    std::snprintf(text, sizeof(text), "<TableViewCell | Tag = %d | Idx = %lld>", _tag,
                  static_cast<long long>(_idx));
    return text;
}

} // namespace extension
} // namespace engine
