#pragma once

#include "game/savedata/CSavedataBase.h"
#include "game/savedata/SavedataScalar.h"

#include <array>
#include <cstdint>
#include <string>

// The player: name, experience, stamina, currencies, rank, population, current map, tutorial flags and the
// game shell's one-time flags. Stored as "user.dat".
class CSavedataUser : public CSavedataBase
{
public:
    static constexpr unsigned kTutorialFlagCount = 43;
    static constexpr uint32_t kUnlimited = std::numeric_limits<uint32_t>::max();
    // Where a new game starts the two; nothing lowers them.
    static constexpr uint32_t kStartStaminaMax = 10;
    static constexpr uint64_t kStartPopulation = 10;
    // The title's secret: 0 not found, 1 found, 2 its reward given.
    static constexpr uint32_t kUrawazaChoices = 3;

    CSavedataUser();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "user.dat"; }

    virtual std::string getName() const { return mName; }
    virtual void setName(const std::string& name)
    {
        mName = name;
        markDirty();
    }
    QX_SAVEDATA_SCALAR(Exp, mExp, uint32_t, 99999999u)
    // Limited by the maximum stamina; lowering the maximum leaves stamina as it is.
    QX_SAVEDATA_SCALAR(Stamina, mStamina, uint32_t, mStaminaMax)
    QX_SAVEDATA_SCALAR(StaminaMax, mStaminaMax, uint32_t, 999u)
    QX_SAVEDATA_SCALAR(Gp, mGp, uint32_t, 999u)
    QX_SAVEDATA_SCALAR(Wing, mWing, uint32_t, 9999u)
    QX_SAVEDATA_SCALAR(Goddess, mGoddess, uint32_t, 5u)
    QX_SAVEDATA_SCALAR(Rank, mRank, uint32_t, 99u)
    QX_SAVEDATA_SCALAR(Population, mPopulation, uint64_t, 9999999999ull)
    QX_SAVEDATA_SCALAR(PopulationDaily, mPopulationDaily, uint64_t, 9999999999ull)
    QX_SAVEDATA_SCALAR(Step, mStep, uint32_t, 11u)
    QX_SAVEDATA_GETSET(Map, mMap, uint32_t, kUnlimited)
    virtual std::string getSupportId() const { return mSupportId; }
    virtual void setSupportId(const std::string& id)
    {
        mSupportId = id;
        markDirty();
    }
    QX_SAVEDATA_SCALAR(SupportMoney, mSupportMoney, uint32_t, 9999u)
    QX_SAVEDATA_SCALAR(CampaignMoney, mCampaignMoney, uint32_t, 9999u)
    QX_SAVEDATA_GETSET(Urawaza, mUrawaza, uint32_t, kUnlimited)
    QX_SAVEDATA_FLAG(Init, mInit)
    QX_SAVEDATA_FLAG(Clear, mClear)
    QX_SAVEDATA_FLAG(Notify, mNotify)
    QX_SAVEDATA_FLAG(Review, mReview)

    // Flags 1 to 43; any other number reads false and is not stored.
    bool isTutorialFlag(unsigned n) const;
    void setTutorialFlag(unsigned n, bool value);

private:
    std::string mName = "エデン";
    uint32_t mExp = 0;
    uint32_t mStamina = 10;
    uint32_t mStaminaMax = kStartStaminaMax;
    uint32_t mGp = 0;
    uint32_t mWing = 0;
    uint32_t mGoddess = 0;
    uint32_t mRank = 0;
    uint64_t mPopulation = kStartPopulation;
    uint64_t mPopulationDaily = 0;
    uint32_t mStep = 0;
    uint32_t mMap = 1;
    std::string mSupportId = "-";
    uint32_t mSupportMoney = 0;
    uint32_t mCampaignMoney = 0;
    uint32_t mUrawaza = 0;
    bool mInit = false;
    bool mClear = false;
    bool mNotify = false;
    bool mReview = false;
    std::array<bool, kTutorialFlagCount> mTutorial{};
};
