/*
 * Plays short sounds through OpenAL: files are decoded to PCM, copied into one buffer per sound
 * id, and played on a fixed pool of sources split into groups. A play takes a source from its
 * group in rotation, attaches the id's buffer and starts it; a handle from soundSourceForSound
 * locks its source out of that rotation. Buffers may load on a second thread, so loads, unloads
 * and plays share a recursive mutex. OpenAL keeps an error until it is read, so alGetError is
 * often called before a checked step as well as after it. Without a device or context the engine
 * refuses to load or play.
 */
#include "engine/audio/ios/CDSoundEngine.h"

#include "engine/audio/ios/CDSoundSource.h"
#include "engine/audio/ios/CDUtilities.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/platform/audio/AudioDecoder.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using engine::log;

const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

namespace
{

// Shared by the whole process and read by initOpenAL, so a new rate takes effect only for an
// engine constructed after it is set.
float s_mixerSampleRate = 44100.0f;
bool s_mixerRateSet = false;

// Sound ids come from the buffer manager, which counts up from 0; anything far beyond is a fault.
constexpr int kMaxSoundId = 1 << 16;

bool decodeStoredPcm(engine::AudioDecoder& decoder, const std::string& name, CDAudioData* out)
{
    if (!decoder.isLinearPcm() || decoder.isBigEndian() ||
        (decoder.bitsPerSample() != 8 && decoder.bitsPerSample() != 16))
    {
        log("audio: \"%s\" is not little-endian 8- or 16-bit PCM", name.c_str());
        return false;
    }
    const bool sixteen = decoder.bitsPerSample() == 16;
    // The four OpenAL format values run on from AL_FORMAT_MONO8 as mono 8, mono 16, stereo 8,
    // stereo 16, so stereo adds 2 and 16-bit adds 1: 16-bit stereo is AL_FORMAT_MONO8 + 3.
    out->format = AL_FORMAT_MONO8 + (decoder.channels() > 1 ? 2 : 0) + (sixteen ? 1 : 0);
    return true;
}

// Reads every frame in blocks, never trusting the header's length for the allocation: room is made ahead
// only for what the header declares and the file's size makes plausible.
bool decodeAll(engine::AudioDecoder& decoder, const std::string& name, bool eightBit, size_t fileBytes,
               CDAudioData* out)
{
    const size_t channels = static_cast<size_t>(decoder.channels());
    const size_t sampleBytes = eightBit ? 1 : 2;
    constexpr size_t kBlockFrames = 16384;
    // Far above what the compressed formats in use reach; a longer sound grows the buffer as it decodes.
    constexpr uint64_t kPlausibleExpansion = 16;
    std::vector<int16_t> block(kBlockFrames * channels);
    if (decoder.totalFrames() > 0)
    {
        // Computed in 64 bits, then cut to the smallest of three limits: a 1,000-byte file whose
        // header claims a million mono 16-bit frames asks for 2,000,000 bytes but gets room for at
        // most 16,000.
        const uint64_t expected = static_cast<uint64_t>(decoder.totalFrames()) * channels * sampleBytes;
        const uint64_t plausible = static_cast<uint64_t>(fileBytes) * kPlausibleExpansion;
        out->bytes.reserve(
            static_cast<size_t>(std::min<uint64_t>(std::min(expected, plausible), CD_MAX_DECODED_BYTES)));
    }
    for (;;)
    {
        // Zero frames can mean the end or an error, so failed() is asked after the loop.
        const size_t frames = decoder.readFrames(block.data(), kBlockFrames);
        if (frames == 0)
            break;
        const size_t samples = frames * channels;
        if (out->bytes.size() + samples * sampleBytes > CD_MAX_DECODED_BYTES)
        {
            log("audio: \"%s\" decodes to more than %zu bytes", name.c_str(), CD_MAX_DECODED_BYTES);
            return false;
        }
        const size_t at = out->bytes.size();
        out->bytes.resize(at + samples * sampleBytes);
        if (eightBit)
        {
            // The block holds signed 16-bit samples, while OpenAL's 8-bit formats are unsigned
            // with silence at 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
            for (size_t i = 0; i < samples; ++i)
                out->bytes[at + i] = static_cast<unsigned char>((block[i] >> 8) + 128);
        }
        else
        {
            std::memcpy(out->bytes.data() + at, block.data(), samples * sampleBytes);
        }
    }
    if (decoder.failed() || out->bytes.empty())
    {
        log("audio: \"%s\" holds no playable sound", name.c_str());
        return false;
    }
    return true;
}

} // namespace

// Decodes a whole file held in memory; the extension of name picks the decoder. A wav or a name
// without an extension keeps its stored 8- or 16-bit width, and the rest come out as 16-bit. On
// failure a non-null out is left empty.
bool CDDecodeAudioData(engine::Data bytes, const std::string& name, CDAudioData* out)
{
    if (!out)
        return false;
    *out = CDAudioData();
    // The size has to be read before bytes is moved into the decoder; a negative one counts as 0.
    const size_t fileBytes = static_cast<size_t>(std::max<ptrdiff_t>(bytes.getSize(), 0));
    const std::string ext = engine::AudioDecoder::extensionOf(name);
    const bool storedPcm = ext.empty() || ext == "wav";
    std::unique_ptr<engine::AudioDecoder> decoder = engine::AudioDecoder::openData(
        std::move(bytes),
        storedPcm ? engine::AudioDecoder::Kind::Sndfile : engine::AudioDecoder::kindForPath(name), name);
    if (!decoder)
        return false;
    bool eightBit = false;
    if (storedPcm)
    {
        if (!decodeStoredPcm(*decoder, name, out))
            return false;
        eightBit = decoder->bitsPerSample() == 8;
    }
    else
    {
        out->format = decoder->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    }
    out->frequency = decoder->sampleRate();
    if (!decodeAll(*decoder, name, eightBit, fileBytes, out))
    {
        *out = CDAudioData();
        return false;
    }
    return true;
}

bool CDLoadAudioData(const std::string& fullPath, CDAudioData* out)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!out || fullPath.empty() || !files || !files->isFileExist(fullPath))
    {
        log("audio: no file \"%s\"", fullPath.c_str());
        return false;
    }
    const long size = files->getFileSize(fullPath);
    if (size <= 0 || size > engine::AudioDecoder::kMaxFileBytes)
    {
        log("audio: \"%s\" is empty or too large (%ld bytes)", fullPath.c_str(), size);
        return false;
    }
    return CDDecodeAudioData(files->getDataFromFile(fullPath), fullPath, out);
}

void CDSoundEngine::setMixerSampleRate(float sampleRate)
{
    s_mixerRateSet = true;
    s_mixerSampleRate = sampleRate;
}

CDSoundEngine::CDSoundEngine()
{
    _buffers.resize(CD_BUFFERS_START);
    initOpenAL();
}

// Opens the device, then the context, then makes buffers and sources, which need a current
// context. A failure at the first two undoes what was opened and leaves the engine not
// functioning; a buffer that cannot be made only marks its own slot as failed.
void CDSoundEngine::initOpenAL()
{
    if (!s_mixerRateSet)
    {
        s_mixerSampleRate = 44100.0f;
        s_mixerRateSet = true;
    }
    // The vendor's mixer-rate call where it exists; elsewhere the context is asked for the rate.
    typedef ALvoid (*MixerRateProc)(const ALdouble);
    if (auto setRate =
            reinterpret_cast<MixerRateProc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate")))
        setRate(s_mixerSampleRate);

    _device = alcOpenDevice(nullptr);
    if (!_device)
    {
        log("audio: no OpenAL device; sound effects are off");
        _functioning = false;
        return;
    }
    const ALCint attributes[] = {ALC_FREQUENCY, static_cast<ALCint>(s_mixerSampleRate), 0};
    _context = alcCreateContext(_device, s_mixerSampleRate > 0 ? attributes : nullptr);
    if (!_context || !alcMakeContextCurrent(_context))
    {
        log("audio: no OpenAL context; sound effects are off");
        if (_context)
            alcDestroyContext(_context);
        _context = nullptr;
        alcCloseDevice(_device);
        _device = nullptr;
        _functioning = false;
        return;
    }
    for (BufferInfo& info : _buffers)
    {
        alGetError();
        alGenBuffers(1, &info.bufferId);
        info.bufferState = alGetError() == AL_NO_ERROR ? CD_BS_EMPTY : CD_BS_FAILED;
    }
    alGetError();
    // The number of sources OpenAL can give is limited, so the first failure ends the loop and the
    // engine works with what it has. The usable sources therefore fill indices 0 to _sourceTotal -
    // 1 without gaps, which the loops over all sounds rely on.
    for (int i = 0; i < CD_SOURCE_LIMIT; ++i)
    {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(source, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR)
        {
            alDeleteSources(1, &source);
            break;
        }
        _sources[i].usable = true;
        _sources[i].sourceId = source;
        _sources[i].attachedBufferId = 0;
        ++_sourceTotal;
    }
    alGetError();
    if (_sourceTotal > 0)
    {
        const int all = _sourceTotal;
        setUpSourceGroups(&all, 1);
    }
    _functioning = _sourceTotal > 0;
    _preMuteGain = masterGain();
    _mute = false;
    _enabled = true;
    if (_sourceTotal > 0)
    {
        // Some implementations do not give back the gain they were given.
        const ALuint source = _sources[0].sourceId;
        // Writing 0 first makes sure that a 0.7 read back comes from the second write.
        alSourcef(source, AL_GAIN, 0.0f);
        alSourcef(source, AL_GAIN, 0.7f);
        ALfloat readBack = 0.0f;
        alGetSourcef(source, AL_GAIN, &readBack);
        _getGainWorks = readBack == 0.7f;
        alGetError();
    }
}

CDSoundEngine::~CDSoundEngine()
{
    // The loader thread uses this engine and its buffers, so it has to end before they go.
    if (_asynchLoader.joinable())
        _asynchLoader.join();
    // A retained handle can outlive the engine; clearing its pointer keeps it from reaching a
    // destroyed one.
    for (CDSoundSource* handle : _handles)
        handle->_engine = nullptr;
    _handles.clear();
    if (_context)
    {
        stopAllSounds();
        _sourceGroups.clear();
        for (SourceInfo& info : _sources)
        {
            if (!info.usable)
                continue;
            // OpenAL refuses to delete a buffer that a source still holds, so sources are detached
            // and deleted before the buffers.
            alSourcei(info.sourceId, AL_BUFFER, 0);
            alDeleteSources(1, &info.sourceId);
            _lastErrorCode = alGetError();
            info = SourceInfo();
        }
        for (BufferInfo& info : _buffers)
        {
            if (info.bufferId != 0)
                alDeleteBuffers(1, &info.bufferId);
        }
        alGetError();
        _buffers.clear();
        if (alcGetCurrentContext() == _context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(_context);
        _context = nullptr;
    }
    if (_device)
        alcCloseDevice(_device);
    _device = nullptr;
}

// Hands out sources to groups in index order. With counts 2 and 3, group 0 gets sources 0 and 1
// and group 1 gets 2, 3 and 4. The old groups are dropped with their flags and search positions;
// sources beyond the sum belong to no group.
bool CDSoundEngine::setUpSourceGroups(const int* definitions, int total)
{
    if (!definitions || total < 1)
        return false;
    int sum = 0;
    for (int i = 0; i < total; ++i)
    {
        // Comparing with what is left, rather than adding first, keeps a huge count from
        // overflowing the sum.
        if (definitions[i] < 1 || definitions[i] > _sourceTotal - sum)
        {
            log("audio: source groups need at least one source each and at most %d in all", _sourceTotal);
            return false;
        }
        sum += definitions[i];
    }
    _sourceGroups.clear();
    _sourceGroups.resize(static_cast<size_t>(total));
    int next = 0;
    for (int g = 0; g < total; ++g)
    {
        SourceGroup& group = _sourceGroups[static_cast<size_t>(g)];
        group.sourceStatuses.resize(static_cast<size_t>(definitions[g]));
        // A status holds the source index shifted left by one, with bit 0 as the lock: source 3 is
        // 6 when free and 7 when locked.
        for (int& status : group.sourceStatuses)
            status = (next++) << 1;
    }
    return true;
}

bool CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total)
{
    if (!_functioning)
        return false;
    // Check before anything stops, so a bad definition leaves the groups playing as they were.
    int sum = 0;
    for (int i = 0; sourceGroupDefinitions && i < total; ++i)
    {
        if (sourceGroupDefinitions[i] < 1 || sourceGroupDefinitions[i] > _sourceTotal - sum)
        {
            log("audio: source groups need at least one source each and at most %d in all", _sourceTotal);
            return false;
        }
        sum += sourceGroupDefinitions[i];
    }
    if (!sourceGroupDefinitions || total < 1)
        return false;
    stopAllSounds();
    return setUpSourceGroups(sourceGroupDefinitions, total);
}

bool CDSoundEngine::defineSourceGroups(const engine::ValueVector& sourceGroupDefinitions)
{
    std::vector<int> counts;
    counts.reserve(sourceGroupDefinitions.size());
    for (const engine::Value& value : sourceGroupDefinitions)
    {
        const engine::Value::Type type = value.getType();
        const bool number = type == engine::Value::Type::BYTE || type == engine::Value::Type::INTEGER ||
                            type == engine::Value::Type::FLOAT || type == engine::Value::Type::DOUBLE ||
                            type == engine::Value::Type::BOOLEAN;
        // A value that is not a number becomes 0, which the check for at least one source turns
        // down, so one bad entry rejects the whole list.
        counts.push_back(number ? value.asInt() : 0);
    }
    return defineSourceGroups(counts.data(), static_cast<int>(counts.size()));
}

bool CDSoundEngine::validSourceGroup(int sourceGroupId) const
{
    return sourceGroupId >= 0 && sourceGroupId < static_cast<int>(_sourceGroups.size());
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (validSourceGroup(sourceGroupId))
        _sourceGroups[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (!validSourceGroup(sourceGroupId))
        return;
    // The group's field holds the opposite of the argument: true there makes playSound answer
    // CD_MUTE, and sourceGroupEnabled inverts it back. Keep all three in step.
    _sourceGroups[static_cast<size_t>(sourceGroupId)].enabled = !enabled;
    if (!enabled)
        stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const
{
    return validSourceGroup(sourceGroupId) && !_sourceGroups[static_cast<size_t>(sourceGroupId)].enabled;
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!_functioning || !validSourceGroup(sourceGroupId))
        return;
    // The shift drops the lock bit, so sources held by handles stop too.
    for (int status : _sourceGroups[static_cast<size_t>(sourceGroupId)].sourceStatuses)
        alSourceStop(_sources[status >> 1].sourceId);
    alGetError();
}

// Searches the group as a ring from startIndex for an unlocked source. A group that may be
// interrupted can give back one that is still playing, and playSound cuts it off. Returns
// CD_NO_SOURCE when the id is bad or one full turn finds nothing, and startIndex then stays put.
int CDSoundEngine::getSourceIndexForSourceGroup(int sourceGroupId)
{
    if (!validSourceGroup(sourceGroupId))
        return static_cast<int>(CD_NO_SOURCE);
    SourceGroup& group = _sourceGroups[static_cast<size_t>(sourceGroupId)];
    const int count = static_cast<int>(group.sourceStatuses.size());
    if (count == 0)
        return static_cast<int>(CD_NO_SOURCE);
    group.currentIndex = group.startIndex;
    do
    {
        const int status = group.sourceStatuses[static_cast<size_t>(group.currentIndex)];
        if ((status & 1) == 0)
        {
            const int sourceIndex = status >> 1;
            bool take = true;
            if (group.nonInterruptible)
            {
                ALint state = AL_STOPPED;
                alGetSourcei(_sources[sourceIndex].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take)
            {
                // The next search starts after the source just taken, which spreads plays over the
                // group. In a group of 3 with startIndex 2 and slot 2 locked, slot 0 is taken and
                // startIndex becomes 1.
                group.startIndex = group.currentIndex + 1 >= count ? 0 : group.currentIndex + 1;
                return sourceIndex;
            }
        }
        group.currentIndex = group.currentIndex + 1 >= count ? 0 : group.currentIndex + 1;
    } while (group.currentIndex != group.startIndex);
    return static_cast<int>(CD_NO_SOURCE);
}

void CDSoundEngine::lockSource(int sourceIndex, bool lock)
{
    for (SourceGroup& group : _sourceGroups)
    {
        for (int& status : group.sourceStatuses)
        {
            if ((status >> 1) == sourceIndex)
            {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

// Tests the range only and takes no lock: the calls from this class are made under
// _mutexBufferLoad, because the table can grow on the loader thread.
bool CDSoundEngine::validateSoundId(int soundId) const
{
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size());
}

bool CDSoundEngine::validateBufferId(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateSoundId(soundId) && _buffers[static_cast<size_t>(soundId)].bufferState == CD_BS_LOADED;
}

int CDSoundEngine::bufferState(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateSoundId(soundId) ? _buffers[static_cast<size_t>(soundId)].bufferState : -1;
}

uint32_t CDSoundEngine::sourceNameAtIndex(int index) const
{
    return index >= 0 && index < CD_SOURCE_LIMIT && _sources[index].usable ? _sources[index].sourceId : 0;
}

// Divides the size by bytes per frame and by the rate: 176,400 bytes of 16-bit stereo at 44,100 Hz
// give 0.25 * 176400 / 44100 = 1 second. Returns -1 when the buffer is not loaded, and 0 for a
// format not listed or a rate that is not positive.
float CDSoundEngine::bufferDurationInSeconds(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateBufferId(soundId))
        return -1.0f;
    const BufferInfo& info = _buffers[static_cast<size_t>(soundId)];
    float factor = 0.0f;
    switch (info.format)
    {
    case AL_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    if (info.frequencyInHertz <= 0)
        return 0.0f;
    return factor * static_cast<float>(info.sizeInBytes) / static_cast<float>(info.frequencyInHertz);
}

int CDSoundEngine::bufferSizeInBytes(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[static_cast<size_t>(soundId)].sizeInBytes : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[static_cast<size_t>(soundId)].frequencyInHertz : -1;
}

// Growing can move the table, so a reference to a BufferInfo taken earlier is no longer valid;
// loadBufferFromData takes its own after this call. A new slot without an OpenAL buffer is marked
// failed instead of stopping the growth.
bool CDSoundEngine::resizeBuffers(int increment)
{
    const size_t oldTotal = _buffers.size();
    _buffers.resize(oldTotal + static_cast<size_t>(increment));
    for (size_t i = oldTotal; i < _buffers.size(); ++i)
    {
        alGetError();
        alGenBuffers(1, &_buffers[i].bufferId);
        _buffers[i].bufferState = alGetError() == AL_NO_ERROR ? CD_BS_EMPTY : CD_BS_FAILED;
    }
    return true;
}

// Decoding runs without the mutex, so plays are held up only while the finished samples are handed
// over.
bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    CDAudioData pcm;
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    // Null data makes loadBufferFromData mark the id as failed, which bufferState can then tell
    // from one that is merely empty.
    if (!CDLoadAudioData(path, &pcm))
        return loadBufferFromData(soundId, nullptr, 0, 0, 0);
    return loadBufferFromData(soundId, pcm.bytes.data(), pcm.format, static_cast<int>(pcm.bytes.size()),
                              pcm.frequency);
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_functioning || soundId < 0)
        return false;
    if (soundId >= kMaxSoundId)
    {
        log("audio: sound id %d is out of range", soundId);
        return false;
    }
    if (!validateSoundId(soundId))
    {
        // Rounds the shortfall up to whole increments; with an increment of 8, for instance, 9
        // missing slots would add 16.
        const int missing = soundId + 1 - bufferTotal();
        const int increment =
            (missing + CD_BUFFERS_INCREMENT - 1) / CD_BUFFERS_INCREMENT * CD_BUFFERS_INCREMENT;
        if (!resizeBuffers(increment))
            return false;
    }
    BufferInfo& info = _buffers[static_cast<size_t>(soundId)];
    if (!soundData || size <= 0)
    {
        info.bufferState = CD_BS_FAILED;
        return false;
    }
    // A loaded or failed slot gets a fresh OpenAL buffer first, which also takes the old one off
    // sources that still hold it.
    if (info.bufferState != CD_BS_EMPTY && !unloadBuffer(soundId))
        return false;
    alGetError();
    alBufferData(info.bufferId, format, soundData, size, freq);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR)
    {
        info.bufferState = CD_BS_FAILED;
        return false;
    }
    info.format = format;
    info.sizeInBytes = size;
    info.frequencyInHertz = freq;
    info.bufferState = CD_BS_LOADED;
    return true;
}

// Empties the slot but keeps the id usable: the old OpenAL buffer is detached from its sources and
// deleted, and a new one is generated at once. If the deletion or the generation fails, the slot
// is marked as failed.
bool CDSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateSoundId(soundId))
        return false;
    BufferInfo& info = _buffers[static_cast<size_t>(soundId)];
    alGetError();
    for (SourceInfo& source : _sources)
    {
        if (source.usable && source.attachedBufferId == info.bufferId && info.bufferId != 0)
        {
            alSourceStop(source.sourceId);
            alSourcei(source.sourceId, AL_BUFFER, 0);
            if (alGetError() == AL_NO_ERROR)
                source.attachedBufferId = 0;
        }
    }
    // Sources attached through a handle or an older play may still hold the buffer: stop those too.
    for (SourceInfo& source : _sources)
    {
        if (!source.usable)
            continue;
        ALint attached = 0;
        alGetSourcei(source.sourceId, AL_BUFFER, &attached);
        if (static_cast<ALuint>(attached) == info.bufferId && info.bufferId != 0)
        {
            alSourceStop(source.sourceId);
            alSourcei(source.sourceId, AL_BUFFER, 0);
            source.attachedBufferId = 0;
        }
    }
    alGetError();
    alDeleteBuffers(1, &info.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR)
    {
        info.bufferState = CD_BS_FAILED;
        return false;
    }
    info.bufferId = 0;
    alGenBuffers(1, &info.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR)
    {
        info.bufferState = CD_BS_FAILED;
        return false;
    }
    info.bufferState = CD_BS_EMPTY;
    info.format = 0;
    info.sizeInBytes = 0;
    info.frequencyInHertz = 0;
    return true;
}

// Loads the requests in order on a thread of its own. A call made during an earlier batch blocks
// until that batch ends. A request that fails is passed over and still counts as progress.
void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& loadRequests)
{
    if (_asynchLoader.joinable())
        _asynchLoader.join();
    _asynchLoadProgress.store(0.0f);
    engine::Director* director = engine::Director::getInstance();
    engine::Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    _asynchLoader = std::thread(
        [this, loadRequests, scheduler]
        {
            _asynchLoadProgress.store(0.0f);
            const float step = loadRequests.empty() ? 0.0f : 1.0f / static_cast<float>(loadRequests.size());
            for (const CDBufferLoadRequest& request : loadRequests)
            {
                loadBuffer(request.soundId(), request.filePath());
                // With 4 requests the progress goes 0.25, 0.5, 0.75, 1; the store of 1 after the
                // loop makes up for rounding in the sum and covers an empty list.
                _asynchLoadProgress.store(_asynchLoadProgress.load() + step);
            }
            _asynchLoadProgress.store(1.0f);
            if (scheduler)
            {
                // The notice is posted on the main thread and captures nothing, so it does not
                // depend on the engine still being there.
                scheduler->performFunctionInMainThread(
                    []
                    {
                        if (engine::NotificationCenter* center = engine::NotificationCenter::defaultCenter())
                            center->postNotificationName(kCDN_AsynchLoadComplete);
                    });
            }
        });
}

// Returns the OpenAL source id, which stopSound, pauseSound and resumeSound take. CD_MUTE means
// that the engine is off, the buffer is not loaded or the group is disabled; CD_NO_SOURCE means
// that the group is unknown, has no source to give or the play failed. The mutex is held
// throughout so that the buffer cannot be unloaded between the check and the play.
uint32_t CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                  bool loop)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_enabled || !_functioning || !validateBufferId(soundId))
        return CD_MUTE;
    if (!validSourceGroup(sourceGroupId))
        return CD_NO_SOURCE;
    if (_sourceGroups[static_cast<size_t>(sourceGroupId)].enabled)
        return CD_MUTE;
    const int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(CD_NO_SOURCE))
        return CD_NO_SOURCE;
    SourceInfo& source = _sources[sourceIndex];
    const BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    alGetError();
    ALint state = AL_STOPPED;
    alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(buffer.bufferId));
    // A source keeps the settings of its last play, so pitch, looping, gain and position are all
    // written each time; pan is the x coordinate.
    alSourcef(source.sourceId, AL_PITCH, pitch);
    alSourcei(source.sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.sourceId, AL_GAIN, gain);
    alSource3f(source.sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    // Drops errors from the settings above, so that the result depends on alSourcePlay alone.
    alGetError();
    alSourcePlay(source.sourceId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR)
    {
        // Recorded so that unloadBuffer can find and detach this source.
        source.attachedBufferId = buffer.bufferId;
        return source.sourceId;
    }
    if (!alcGetCurrentContext())
    {
        if (engine::NotificationCenter* center = engine::NotificationCenter::defaultCenter())
            center->postNotificationName(kCDN_BadAlContext);
    }
    return CD_NO_SOURCE;
}

// Gives out a handle with a source of its own. The handle is autoreleased, so a caller that wants
// to keep it must retain it; _handles holds plain pointers and does not keep it alive.
CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!_functioning)
        return nullptr;
    const int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(CD_NO_SOURCE))
        return nullptr;
    CDSoundSource* handle =
        new (std::nothrow) CDSoundSource(_sources[sourceIndex].sourceId, sourceIndex, this);
    if (!handle)
        return nullptr;
    _handles.push_back(handle);
    // While locked, the source is passed over by getSourceIndexForSourceGroup, so playSound cannot
    // take it from the handle.
    lockSource(sourceIndex, true);
    if (!soundSourceAttachToBuffer(handle, soundId))
    {
        handle->release();
        return nullptr;
    }
    handle->setPitch(1.0f);
    handle->setPan(0.0f);
    handle->setGain(1.0f);
    handle->setLooping(false);
    handle->autorelease();
    return handle;
}

bool CDSoundEngine::soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateSoundId(soundId))
        return false;
    const ALuint sourceId = soundSource->_sourceId;
    ALint state = AL_STOPPED;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        alSourceStop(sourceId);
    alGetError();
    const ALuint buffer = _buffers[static_cast<size_t>(soundId)].bufferId;
    alSourcei(sourceId, AL_BUFFER, static_cast<ALint>(buffer));
    soundSource->_lastError = alGetError();
    if (soundSource->_lastError != AL_NO_ERROR)
        return false;
    _sources[soundSource->_sourceIndex].attachedBufferId = buffer;
    soundSource->_soundId = soundId;
    return true;
}

// Returns the source to the rotation and forgets the handle, undoing both steps of
// soundSourceForSound. The source is not stopped here.
void CDSoundEngine::soundSourcePreRelease(CDSoundSource* soundSource)
{
    lockSource(soundSource->_sourceIndex, false);
    _handles.erase(std::remove(_handles.begin(), _handles.end(), soundSource), _handles.end());
}

void CDSoundEngine::stopSound(uint32_t sourceId)
{
    if (!_functioning)
        return;
    alSourceStop(sourceId);
    alGetError();
}

void CDSoundEngine::pauseSound(uint32_t sourceId)
{
    if (!_functioning)
        return;
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(uint32_t sourceId)
{
    if (!_functioning)
        return;
    ALint state = AL_STOPPED;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source is started: alSourcePlay would rewind one that is playing and start a
    // stopped one afresh.
    if (alGetError() == AL_NO_ERROR && state == AL_PAUSED)
        alSourcePlay(sourceId);
    alGetError();
}

void CDSoundEngine::stopAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i)
        stopSound(_sources[i].sourceId);
}

void CDSoundEngine::pauseAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i)
        pauseSound(_sources[i].sourceId);
}

void CDSoundEngine::resumeAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i)
        resumeSound(_sources[i].sourceId);
}

// While muted the listener's gain is 0, so the remembered value is reported instead; without a
// context there is no listener to ask.
float CDSoundEngine::masterGain() const
{
    if (_mute)
        return _preMuteGain;
    if (!_context)
        return _preMuteGain;
    ALfloat gain = 1.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

// While muted only the remembered gain changes, and setMute(false) applies it: muting at 0.6,
// setting 0.3 and unmuting gives 0.3.
void CDSoundEngine::setMasterGain(float gain)
{
    if (_mute)
    {
        _preMuteGain = gain;
        return;
    }
    if (_context)
        alListenerf(AL_GAIN, std::max(gain, 0.0f));
    else
        _preMuteGain = gain;
    alGetError();
}

void CDSoundEngine::setMute(bool mute)
{
    if (mute == _mute)
        return;
    if (mute)
    {
        // Read before _mute is set, since masterGain() would then return the old remembered value.
        _preMuteGain = masterGain();
        if (_context)
            alListenerf(AL_GAIN, 0.0f);
        _mute = true;
    }
    else
    {
        // Cleared first, because setMasterGain only stores the value while _mute is true.
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

// Disabling stops what is playing; enabling lets new sounds start but brings none back.
void CDSoundEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    if (!enabled)
        stopAllSounds();
}
