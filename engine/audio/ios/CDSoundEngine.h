#pragma once

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/core/Data.h"
#include "engine/core/Value.h"

#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDSoundSource;

// Results in place of a source name: nothing played because effects are off, the engine is not working,
// the sound is not loaded or its group is blocked; or no source could be had (or the play failed).
constexpr uint32_t CD_MUTE = 0xFEEDBAB;
constexpr uint32_t CD_NO_SOURCE = 0xFEEDFAC;
constexpr int CD_SOURCE_LIMIT = 32;
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;
// Buffer-record states.
constexpr int CD_BS_EMPTY = 0;
constexpr int CD_BS_LOADED = 1;
constexpr int CD_BS_FAILED = 2;

extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;

// A decoded sound: PCM bytes in an OpenAL format.
struct CDAudioData
{
    std::vector<unsigned char> bytes;
    int format = 0;
    int frequency = 0;
};

// Decoded PCM larger than this is refused.
constexpr size_t CD_MAX_DECODED_BYTES = 64 * 1024 * 1024;

// Decodes a file to PCM. A "wav" extension (any case), or none, accepts only stored little-endian PCM of 8
// or 16 bits in one or two channels, kept as stored; anything else is converted to 16-bit PCM. False, with a
// log line, on any failure.
bool CDLoadAudioData(const std::string& fullPath, CDAudioData* out);
// The same over bytes in memory; `name`'s extension chooses the reader.
bool CDDecodeAudioData(engine::Data bytes, const std::string& name, CDAudioData* out);

// One request of an asynchronous load.
class CDBufferLoadRequest
{
public:
    CDBufferLoadRequest(int soundId, const std::string& filePath) : _soundId(soundId), _filePath(filePath) {}
    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

private:
    int _soundId;
    std::string _filePath;
};

// Plays short sounds through OpenAL: one device and context, at most 32 sources, a growable table of
// buffers indexed by sound id, and source groups deciding which source a new sound takes. Main thread,
// except the asynchronous loader (uploads are serialised by a lock).
class CDSoundEngine : public CDAudioInterruptProtocol
{
public:
    // The mixing rate asked of the next engine created.
    static void setMixerSampleRate(float sampleRate);

    CDSoundEngine();
    ~CDSoundEngine() override;

    CDSoundEngine(const CDSoundEngine&) = delete;
    CDSoundEngine& operator=(const CDSoundEngine&) = delete;

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    // Loads on a worker thread; "kCDN_AsynchLoadComplete" is posted on the main thread when done.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;

    // The OpenAL source name now playing the sound, CD_MUTE or CD_NO_SOURCE.
    uint32_t playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A handle locked on one source of the group, attached to the sound; autoreleased. Null when none.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    void stopSound(uint32_t sourceId);
    void pauseSound(uint32_t sourceId);
    void resumeSound(uint32_t sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    // Replace every group: each entry is a group's number of sources. Refused (false, groups unchanged)
    // when an entry is below 1 or the sum exceeds the sources there are. List entries that are no number
    // count as 0.
    bool defineSourceGroups(const engine::ValueVector& sourceGroupDefinitions);
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // False blocks the group (and stops its sources); true lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    int sourceTotal() const { return _sourceTotal; }
    int bufferTotal() const { return static_cast<int>(_buffers.size()); }
    int bufferState(int soundId) const;
    uint32_t sourceNameAtIndex(int index) const;
    ALCcontext* openALContext() const { return _context; }
    int lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    bool getGainWorks() const { return _getGainWorks; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }

    float masterGain() const;
    void setMasterGain(float gain);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    friend class CDSoundSource;

    struct BufferInfo
    {
        uint32_t bufferId = 0;
        int bufferState = CD_BS_EMPTY;
        int format = 0;
        int sizeInBytes = 0;
        int frequencyInHertz = 0;
    };
    struct SourceInfo
    {
        bool usable = false;
        uint32_t sourceId = 0;
        uint32_t attachedBufferId = 0;
    };
    struct SourceGroup
    {
        int startIndex = 0;
        int currentIndex = 0;
        bool enabled = false; // true = blocked
        bool nonInterruptible = false;
        std::vector<int> sourceStatuses;
    };

    void initOpenAL();
    bool setUpSourceGroups(const int* definitions, int total);
    bool resizeBuffers(int increment);
    int getSourceIndexForSourceGroup(int sourceGroupId);
    bool validSourceGroup(int sourceGroupId) const;
    void lockSource(int sourceIndex, bool lock);
    bool soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void soundSourcePreRelease(CDSoundSource* soundSource);
    bool validateSoundId(int soundId) const;

    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[CD_SOURCE_LIMIT];
    std::vector<SourceGroup> _sourceGroups;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    float _preMuteGain = 1.0f;
    // Guards the buffer table: an asynchronous load may grow it while the main thread plays.
    mutable std::recursive_mutex _mutexBufferLoad;
    bool _mute = false;
    bool _enabled = true;
    int _lastErrorCode = 0;
    bool _functioning = false;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;
    std::thread _asynchLoader;
    // Live handles, cut loose if the engine goes first.
    std::vector<CDSoundSource*> _handles;
};
