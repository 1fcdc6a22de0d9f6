#pragma once

// The field's cell effects by kind (CMapEffect::createEffect). They are named here, below the field, so that
// the gimmick rows of the master data can say which effects their kind shows; CMapEffect derives from this to
// take the names over as its own (CMapEffect::kStoneCrash).
struct MapEffectKinds
{
    enum Kind : unsigned
    {
        kCharge = 0,
        kGoddessCharge,
        kGreen,
        kVisibleTreasure,
        kInvisibleTreasure,
        kStoneCrash,
        kRockCrash,
        kMagmaCrash,
        kBigMagmaCrash,
        kIceCrash,
        kBigIceCrash,
        kSpringWater,
        kBridgeRepair,
        kActiveShrine,
        kActiveMagma,
        kActiveBigMagma,
        kActiveIce,
        kActiveBigIce,
        kLevelUpVillage,
        kLevelUpTown,
        kRecoverObject,
        kFireworks,
        kTreasureSign,
        kGreenHelper,
        kKindCount
    };
};
