#pragma once

#include <string>
#include <sys/types.h>

#include "engine/scene/Node.h"

namespace engine
{
namespace extension
{

// One row of a table view. The table writes the row index before the cell is shown; a recycled cell reads -1.
class TableViewCell : public Node
{
public:
    static constexpr ssize_t INVALID_INDEX = -1;

    static TableViewCell* create();

    TableViewCell() = default;

    std::string getDescription() const override;

    void reset() { _idx = INVALID_INDEX; }
    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }

private:
    ssize_t _idx = INVALID_INDEX;
};

} // namespace extension
} // namespace engine
