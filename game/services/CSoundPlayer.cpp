/*
 * Wraps the engine's audio calls and keeps the volume state that the engine is fed from. Each
 * volume setter clamps its value and then calls applyVolumes, which multiplies the factors and
 * pushes both results. A music fade is one more factor: fadeOutBGM arms a timer, and the per-frame
 * update moves the factor until the fade ends.
 */
#include "game/services/CSoundPlayer.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"

namespace
{

audio::SimpleAudioEngine* audioEngine()
{
    return audio::SimpleAudioEngine::getInstance();
}

} // namespace

CSoundPlayer::CSoundPlayer()
{
    if (engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler())
    {
        scheduler->scheduleUpdate(this, 1, false);
    }
}

CSoundPlayer::~CSoundPlayer()
{
    // The scheduler holds this object as an update target, so it must be told before the object
    // goes away.
    if (engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler())
    {
        scheduler->unscheduleUpdate(this);
    }
}

void CSoundPlayer::preloadBGMFile(const char* file)
{
    audioEngine()->preloadBackgroundMusic(file);
}

void CSoundPlayer::playBGMFile(const char* file)
{
    playBGMFile(file, true);
}

void CSoundPlayer::playBGMFile(const char* file, bool loop)
{
    // A new track cancels a running fade and undoes a finished one; the factor must be reset
    // before applyVolumes, or the track would start at the faded level.
    mFadeFactor = 1.0f;
    applyVolumes();
    mFadeState = kFadeNone;
    audioEngine()->playBackgroundMusic(file, loop);
}

void CSoundPlayer::stopBGM()
{
    audioEngine()->stopBackgroundMusic(false);
}

void CSoundPlayer::pauseBGM()
{
    audioEngine()->pauseBackgroundMusic();
}

void CSoundPlayer::resumeBGM()
{
    audioEngine()->resumeBackgroundMusic();
}

bool CSoundPlayer::isBGMPlaying()
{
    return audioEngine()->isBackgroundMusicPlaying();
}

void CSoundPlayer::preloadSEFile(const char* file)
{
    audioEngine()->preloadEffect(file);
}

void CSoundPlayer::unloadSEFile(const char* file)
{
    audioEngine()->unloadEffect(file);
}

unsigned CSoundPlayer::playSEFile(const char* file)
{
    return playSEFile(file, false, 1.0f);
}

unsigned CSoundPlayer::playSEFile(const char* file, bool loop, float pitch)
{
    return audioEngine()->playEffect(file, loop, pitch, 0.0f, 1.0f);
}

void CSoundPlayer::stopSE(unsigned id)
{
    audioEngine()->stopEffect(id);
}

void CSoundPlayer::pauseSE(unsigned id)
{
    audioEngine()->pauseEffect(id);
}

void CSoundPlayer::resumeSE(unsigned id)
{
    audioEngine()->resumeEffect(id);
}

void CSoundPlayer::stopAllSE()
{
    audioEngine()->stopAllEffects();
}

void CSoundPlayer::pauseAllSE()
{
    audioEngine()->pauseAllEffects();
}

void CSoundPlayer::resumeAllSE()
{
    audioEngine()->resumeAllEffects();
}

void CSoundPlayer::setMasterVolume(float volume)
{
    mMasterVolume = audio::SimpleAudioEngine::clampVolume(volume);
    applyVolumes();
}

void CSoundPlayer::setBGMVolume(float volume)
{
    mBGMVolume = audio::SimpleAudioEngine::clampVolume(volume);
    applyVolumes();
}

void CSoundPlayer::setSEVolume(float volume)
{
    mSEVolume = audio::SimpleAudioEngine::clampVolume(volume);
    applyVolumes();
}

void CSoundPlayer::applyVolumes()
{
    // With master 0.8, music 0.5 and a fade factor of 0.5, the music plays at 0.2; effects ignore
    // the fade.
    audioEngine()->setBackgroundMusicVolume(mMasterVolume * mBGMVolume * mFadeFactor);
    audioEngine()->setEffectsVolume(mMasterVolume * mSEVolume);
}

void CSoundPlayer::fadeOutBGM(float seconds)
{
    // The fade starts from full level even if an earlier one was under way; the engine hears of it
    // at the next update.
    mFadeFactor = 1.0f;
    mFadeTimer = CTimer(seconds, false);
    mFadeState = kFadeOut;
}

void CSoundPlayer::update(float dt)
{
    if (mFadeState == kFadeNone)
    {
        return;
    }
    mFadeTimer.update(dt);
    // A fade of no length (or a non-finite one) ends at once rather than never.
    const float duration = mFadeTimer.getDuration();
    const float progress = duration > 0.0f ? mFadeTimer.getElapsed() / duration : 1.0f;
    // The second test is true only for NaN. After a fade-out the factor stays at 0 until
    // playBGMFile or another fadeOutBGM resets it.
    if (progress >= 1.0f || !(progress == progress))
    {
        mFadeFactor = mFadeState == kFadeOut ? 0.0f : 1.0f;
        mFadeState = kFadeNone;
    }
    else
    {
        // Half a second into a two-second fade-out, progress is 0.25 and the factor 0.75.
        mFadeFactor = mFadeState == kFadeOut ? 1.0f - progress : progress;
    }
    applyVolumes();
}
