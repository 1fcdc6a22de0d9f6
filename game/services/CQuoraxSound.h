#pragma once

#include "game/common/Music.h"
#include "game/common/SoundEffect.h"
#include "game/common/TSingleton.h"
#include "game/services/CSoundPlayer.h"

#include <cstddef>
#include <deque>

// The game's sound: music and effects by name from the game's tables, gated by the player's switches and
// volumes in the config section, at most five overlapping effects of its own (the oldest is stopped).
class CQuoraxSound : public CSoundPlayer, public TSingleton<CQuoraxSound>
{
public:
    static constexpr unsigned kBGMCount = static_cast<unsigned>(Music::kCount);
    static constexpr unsigned kSECount = static_cast<unsigned>(SoundEffect::kCount);
    static constexpr std::size_t kMaxEffects = 5;

    CQuoraxSound();

    void playBGM(Music id, bool loop);
    void playSE(SoundEffect id, float pitch);
    void stopBGM() override;
    void resumeBGM() override;
    // Unloads every effect file, then preloads them all, in table order.
    void reloadAllSE();
    // The two halves of the reload, the second by ranges of ids (the start-up spreads it over frames).
    void unloadAllSE();
    // The effects from table place first up to (not including) last; places past the table are left out.
    void preloadSE(unsigned first, unsigned last);
    // The music and effects volumes from the config section ("bgmvolume", "sevolume").
    void applyConfigVolumes();

    Music getCurrentBGM() const { return mCurrentBGM; }
    // The engine's ids of the effects still counted as playing, oldest first.
    const std::deque<unsigned>& getPlayingEffects() const { return mEffects; }

    // The table's file of a track ("" for kNone) or an effect; null outside the table.
    static const char* getBGMFile(Music id);
    static const char* getSEFile(SoundEffect id);

private:
    Music mCurrentBGM = Music::kNone;
    std::deque<unsigned> mEffects;
};

// Music and effects on the one sound object.
void playBGM(Music id);
void playBGMWithLoop(Music id, bool loop);
void playSE(SoundEffect id);
void playSEWithPitch(SoundEffect id, float pitch);
