#pragma once

#include "game/field/CMapPop.h"

class CShareBonusPop;

namespace engine
{
class Label;
}

// The share-bonus body: its two labels keep the layout's texts.
class CShareBonusNode : public CNameTextPopNode<CShareBonusNode, CShareBonusPop>
{
protected:
    void onTapped() override;
};

// The map scene's invitation to share a snapshot for the goddess-energy bonus, under the top bar. A tap hides
// it, keeps it away for 4 hours of game time whatever the share's outcome, and starts the HUD's snapshot share.
class CShareBonusPop : public CMapPop<CShareBonusPop, CShareBonusNode>
{
public:
    static constexpr const char* kLayoutName = "CShareBonusPop";
    // Seconds of "twitterinvisible" a tap sets.
    static constexpr unsigned kHiddenSeconds = 14400;

    bool init() override;
    void show();
    void hide();
    // The tap's action (also what the body's listener runs).
    void onPushed();
};
