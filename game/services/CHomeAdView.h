#pragma once

#include "engine/scene/Node.h"

#include <functional>
#include <string>

namespace engine
{
class Ref;
}

// The strip of the maker's other games shown in the information menu: one icon per game, each opening that
// game's store page.
class CHomeAdView : public engine::Node
{
public:
    static constexpr int kEntryCount = 5;
    // Distance between neighbouring icons.
    static constexpr float kItemSpacing = 120.0f;

    static CHomeAdView* create();
    bool init() override;

    // The store page of entry `index` (0..kEntryCount-1); empty for any other index.
    static std::string getStoreURL(int index);

    // Called when an icon's store page could not be opened, so the holder can tell the player why.
    void setNotOpenedHandler(std::function<void()> handler) { mNotOpened = std::move(handler); }

private:
    void onItemPushed(engine::Ref* sender);

    std::function<void()> mNotOpened;
};
