#pragma once

#include "engine/core/Ref.h"
#include "game/common/CTimer.h"

// Music and effects on the engine's audio with three volumes (master, music, effects) and a music fade over
// frame time. Registers a per-frame update (priority 1, after the nodes) while it exists. Main thread.
class CSoundPlayer : public engine::Ref
{
public:
    enum FadeState
    {
        kFadeNone = 0,
        kFadeIn = 1,
        kFadeOut = 2,
    };

    CSoundPlayer();
    ~CSoundPlayer() override;

    virtual void preloadBGMFile(const char* file);
    virtual void playBGMFile(const char* file);
    virtual void playBGMFile(const char* file, bool loop);
    virtual void stopBGM();
    virtual void pauseBGM();
    virtual void resumeBGM();
    virtual bool isBGMPlaying();
    virtual void preloadSEFile(const char* file);
    virtual void unloadSEFile(const char* file);
    virtual unsigned playSEFile(const char* file);
    virtual unsigned playSEFile(const char* file, bool loop, float pitch);
    virtual void stopSE(unsigned id);
    virtual void pauseSE(unsigned id);
    virtual void resumeSE(unsigned id);
    virtual void stopAllSE();
    virtual void pauseAllSE();
    virtual void resumeAllSE();
    virtual void setMasterVolume(float volume);
    virtual float getMasterVolume() const { return mMasterVolume; }
    virtual void setBGMVolume(float volume);
    virtual float getBGMVolume() const { return mBGMVolume; }
    virtual void setSEVolume(float volume);
    virtual float getSEVolume() const { return mSEVolume; }
    virtual void update(float dt);

    // Brings the music to silence linearly over the seconds (at once for 0 or less); it keeps playing.
    void fadeOutBGM(float seconds);

    float getFadeFactor() const { return mFadeFactor; }
    int getFadeState() const { return mFadeState; }

protected:
    void applyVolumes();

private:
    float mMasterVolume = 1.0f;
    float mBGMVolume = 1.0f;
    float mSEVolume = 1.0f;
    float mFadeFactor = 1.0f;
    CTimer mFadeTimer;
    int mFadeState = kFadeNone;
};
