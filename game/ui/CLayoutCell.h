#pragma once

#include "engine/controls/TableView.h"
#include "engine/controls/TableViewCell.h"

// A table cell showing one layout node: the node of the layout file named, made once when the cell is made,
// and knowing its cell (Content::setCell) so that its buttons can reach the table's owner. The cell is reused
// for other rows: a cell's setup fills the node anew.
template <class Cell, class Content> class CLayoutCell : public engine::extension::TableViewCell
{
public:
    Content* getNode() const { return mpNode; }

    // A cell of this class the table hands back for reuse, else a new one (null when it cannot be made).
    static Cell* dequeueOrCreate(engine::extension::TableView* table)
    {
        auto* cell = dynamic_cast<Cell*>(table->dequeueCell());
        return cell != nullptr ? cell : Cell::create();
    }

protected:
    // The cell's init with its layout file; false when the layout cannot be made.
    bool initWithLayout(const char* layoutName)
    {
        if (!engine::extension::TableViewCell::init())
        {
            return false;
        }
        mpNode = Content::createFromLB(layoutName);
        if (mpNode == nullptr)
        {
            return false;
        }
        mpNode->setCell(static_cast<Cell*>(this));
        addChild(mpNode);
        return true;
    }

    Content* mpNode = nullptr;
};
