#pragma once

#include "engine/scene/Node.h"

#include <functional>

namespace engine
{
namespace ui
{
class Scale9Sprite;
}
} // namespace engine

// The rank-up celebration: a panel announcing "RANK n" letter by letter, villagers of the revived villages
// marching in (one row per rank) and cheering, and four fireworks. It blocks every touch while it exists,
// runs `done` at its end (7.1 s after play) and removes itself. The caller adds it to the HUD first.
class CRankUpEffect : public engine::Node
{
public:
    static constexpr float kSeconds = 7.1f;

    static CRankUpEffect* create();
    bool init() override;

    void play(unsigned rank, std::function<void()> done);
    void launchFirework(const engine::Vec2& position);

    // The panel's height for a rank: 32 per row of villagers and 220 for the heading.
    static float panelHeight(unsigned rank);
    // The villagers of row w (9 on even rows, 8 on odd ones).
    static unsigned rowCount(unsigned row);
    // Where villager i of a row of `count` in row w ends its march, in the panel's space.
    static engine::Vec2 villagerPlace(unsigned column, unsigned count, unsigned row, float panelHeight);

    engine::ui::Scale9Sprite* getPanel() const { return mpPanel; }

private:
    void addVillagers(engine::Node* panel, unsigned rank);

    engine::ui::Scale9Sprite* mpPanel = nullptr;
};
