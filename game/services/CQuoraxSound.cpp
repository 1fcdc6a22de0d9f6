/*
 * Turns track and effect ids into file names and plays them through the base player. A play
 * request first consults the config switches and volumes, then the table, and then hands the file
 * to CSoundPlayer. Two pieces of state steer this: the current track id, which makes a repeated
 * request do nothing, and the queue of effect ids, which limits overlap. The free functions at the
 * end forward to the singleton.
 */
#include "game/services/CQuoraxSound.h"

#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"

namespace
{

// The music table, in the order of Music.
const char* const kBGMFiles[] = {
    "",
    "bgm_story_1.mp3",
    "bgm_story_2.mp3",
    "bgm_temple.mp3",
    "bgm_map.mp3",
    "bgm_fever.mp3",
    "jingle_rankup.mp3",
};
// Checks the number of entries but not their order, so a new id must go at the same place in the
// enum and the table.
static_assert(sizeof(kBGMFiles) / sizeof(kBGMFiles[0]) == CQuoraxSound::kBGMCount, "a file for every track");

// The effect table, in the order of SoundEffect.
const char* const kSEFiles[] = {
    "se_click.wav",          "se_item.wav",    "se_pick.wav",       "se_hit.wav",
    "se_text.wav",           "se_upgrade.wav", "se_heal.wav",       "se_charge.wav",
    "se_charge_goddess.wav", "se_green.wav",   "se_crash.wav",      "se_melt.wav",
    "se_talk1.wav",          "se_talk2.wav",   "se_fireworks.wav",  "se_recover.wav",
    "se_treasure.wav",       "se_call.mp3",    "se_quest_fail.wav",
};
static_assert(sizeof(kSEFiles) / sizeof(kSEFiles[0]) == CQuoraxSound::kSECount, "a file for every effect");

} // namespace

CQuoraxSound::CQuoraxSound()
{
    setMasterVolume(1.0f);
}

const char* CQuoraxSound::getBGMFile(Music id)
{
    // As unsigned, a negative id becomes a huge place, so one comparison rejects both ends.
    const unsigned place = static_cast<unsigned>(id);
    return place < kBGMCount ? kBGMFiles[place] : nullptr;
}

const char* CQuoraxSound::getSEFile(SoundEffect id)
{
    const unsigned place = static_cast<unsigned>(id);
    return place < kSECount ? kSEFiles[place] : nullptr;
}

void CQuoraxSound::playBGM(Music id, bool loop)
{
    const CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    // Written as !(x > 0) so that a NaN volume counts as muted too.
    if (!config->isBgm() || !(config->getBgmVolume() > 0.0f))
    {
        mCurrentBGM = Music::kNone;
        stopBGM();
        return;
    }
    // A track that is already current is left running instead of starting over at each request.
    if (id == mCurrentBGM)
    {
        return;
    }
    const char* file = getBGMFile(id);
    if (!file)
    {
        return;
    }
    playBGMFile(file, loop);
    mCurrentBGM = id;
}

void CQuoraxSound::playSE(SoundEffect id, float pitch)
{
    const CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    if (!config->isSe() || !(config->getSeVolume() > 0.0f))
    {
        return;
    }
    const char* file = getSEFile(id);
    if (!file)
    {
        return;
    }
    // Ids are not removed when an effect ends by itself, so the front may already be silent; a
    // sixth effect drops the first id either way.
    if (mEffects.size() >= kMaxEffects)
    {
        stopSE(mEffects.front());
        mEffects.pop_front();
    }
    mEffects.push_back(playSEFile(file, false, pitch));
}

void CQuoraxSound::stopBGM()
{
    CSoundPlayer::stopBGM();
    mCurrentBGM = Music::kNone;
}

void CQuoraxSound::resumeBGM()
{
    CSoundPlayer::resumeBGM();
    if (!isBGMPlaying() && mCurrentBGM != Music::kNone)
    {
        // The id is cleared first because playBGM returns early for the current track; the restart
        // loops.
        const Music id = mCurrentBGM;
        mCurrentBGM = Music::kNone;
        playBGM(id, true);
    }
}

void CQuoraxSound::reloadAllSE()
{
    unloadAllSE();
    preloadSE(0, kSECount);
}

void CQuoraxSound::unloadAllSE()
{
    for (const char* file : kSEFiles)
    {
        unloadSEFile(file);
    }
}

void CQuoraxSound::preloadSE(unsigned first, unsigned last)
{
    // With 19 effects, a range of 16 to 30 loads places 16, 17 and 18.
    for (unsigned id = first; id < last && id < kSECount; ++id)
    {
        preloadSEFile(kSEFiles[id]);
    }
}

void CQuoraxSound::applyConfigVolumes()
{
    const CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    setBGMVolume(config->getBgmVolume());
    setSEVolume(config->getSeVolume());
}

void playBGM(Music id)
{
    playBGMWithLoop(id, true);
}

void playBGMWithLoop(Music id, bool loop)
{
    TSingleton<CQuoraxSound>::getInstance()->playBGM(id, loop);
}

void playSE(SoundEffect id)
{
    playSEWithPitch(id, 1.0f);
}

void playSEWithPitch(SoundEffect id, float pitch)
{
    TSingleton<CQuoraxSound>::getInstance()->playSE(id, pitch);
}
