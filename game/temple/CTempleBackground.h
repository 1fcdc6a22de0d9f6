#pragma once

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

namespace engine
{
class Sprite;
namespace ui
{
class Scale9Sprite;
}
} // namespace engine

// The temple's background picture and the offering table, which grows with the table ability. Its table
// rectangle is where visitors throw and where the scene lays the offerings out.
class CTempleBackground : public engine::Node
{
public:
    static CTempleBackground* create();
    bool init() override;

    // Re-reads the table level and the banner offset and lays the pictures out again.
    void refresh();
    // The table at the stored level, lowered by the banner height (read anew at each call).
    engine::Rect getTableRect() const;
    unsigned getTableLevel() const { return mTableLevel; }

private:
    engine::Sprite* mpBackSprite = nullptr;
    engine::ui::Scale9Sprite* mpTableSprite = nullptr;
    unsigned mTableLevel = 0;
};
