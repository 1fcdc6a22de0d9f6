#pragma once

#include "game/common/SoundEffect.h"

#include "game/common/TSingleton.h"
#include "game/services/CSoundPlayer.h"

#include <cstddef>
#include <deque>

// The game's sound: music and effects by small ids from the game's tables, gated by the player's switches
// and volumes in the config section, at most five overlapping effects of its own (the oldest is stopped).
class CQuoraxSound : public CSoundPlayer, public TSingleton<CQuoraxSound>
{
public:
    static constexpr unsigned kBGMCount = 7;
    static constexpr unsigned kSECount = SoundEffect::kCount;
    static constexpr std::size_t kMaxEffects = 5;

    CQuoraxSound();

    void playBGM(unsigned id, bool loop);
    void playSE(unsigned id, float pitch);
    void stopBGM() override;
    void resumeBGM() override;
    // Unloads every effect file, then preloads them all, in table order.
    void reloadAllSE();
    // The two halves of the reload, the second by ranges of ids (the start-up spreads it over frames).
    void unloadAllSE();
    // The effects of ids first up to (not including) last; ids past the table are left out.
    void preloadSE(unsigned first, unsigned last);
    // The music and effects volumes from the config section ("bgmvolume", "sevolume").
    void applyConfigVolumes();

    unsigned getCurrentBGM() const { return mCurrentBGM; }
    const std::deque<unsigned>& getPlayingEffects() const { return mEffects; }

    // The table's file for an id; null outside the table.
    static const char* getBGMFile(unsigned id);
    static const char* getSEFile(unsigned id);

private:
    unsigned mCurrentBGM = 0;
    std::deque<unsigned> mEffects;
};

// Music and effects on the one sound object.
void playBGM(int id);
void playBGMWithLoop(int id, bool loop);
void playSE(int id);
void playSEWithPitch(int id, float pitch);
