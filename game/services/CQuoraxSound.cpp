#include "game/services/CQuoraxSound.h"

#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"

namespace
{

const char* const kBGMFiles[CQuoraxSound::kBGMCount] = {
    "",
    "bgm_story_1.mp3",
    "bgm_story_2.mp3",
    "bgm_temple.mp3",
    "bgm_map.mp3",
    "bgm_fever.mp3",
    "jingle_rankup.mp3",
};

const char* const kSEFiles[CQuoraxSound::kSECount] = {
    "se_click.wav",          "se_item.wav",    "se_pick.wav",       "se_hit.wav",
    "se_text.wav",           "se_upgrade.wav", "se_heal.wav",       "se_charge.wav",
    "se_charge_goddess.wav", "se_green.wav",   "se_crash.wav",      "se_melt.wav",
    "se_talk1.wav",          "se_talk2.wav",   "se_fireworks.wav",  "se_recover.wav",
    "se_treasure.wav",       "se_call.mp3",    "se_quest_fail.wav",
};

} // namespace

CQuoraxSound::CQuoraxSound()
{
    setMasterVolume(1.0f);
}

const char* CQuoraxSound::getBGMFile(unsigned id)
{
    return id < kBGMCount ? kBGMFiles[id] : nullptr;
}

const char* CQuoraxSound::getSEFile(unsigned id)
{
    return id < kSECount ? kSEFiles[id] : nullptr;
}

void CQuoraxSound::playBGM(unsigned id, bool loop)
{
    const CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    if (!config->isBgm() || !(config->getBgmVolume() > 0.0f))
    {
        mCurrentBGM = 0;
        stopBGM();
        return;
    }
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

void CQuoraxSound::playSE(unsigned id, float pitch)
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
    mCurrentBGM = 0;
}

void CQuoraxSound::resumeBGM()
{
    CSoundPlayer::resumeBGM();
    if (!isBGMPlaying() && mCurrentBGM != 0)
    {
        const unsigned id = mCurrentBGM;
        mCurrentBGM = 0;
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

void playBGM(int id)
{
    playBGMWithLoop(id, true);
}

void playBGMWithLoop(int id, bool loop)
{
    if (id >= 0)
    {
        TSingleton<CQuoraxSound>::getInstance()->playBGM(static_cast<unsigned>(id), loop);
    }
}

void playSE(int id)
{
    playSEWithPitch(id, 1.0f);
}

void playSEWithPitch(int id, float pitch)
{
    if (id >= 0)
    {
        TSingleton<CQuoraxSound>::getInstance()->playSE(static_cast<unsigned>(id), pitch);
    }
}
