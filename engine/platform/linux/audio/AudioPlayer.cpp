/*
 * Plays decoded audio on an OpenAL source through a small ring of buffers that is refilled once
 * per frame. play() fills the ring by startStreaming() and registers updateAll() with the
 * scheduler, which calls update() on each player to take back played buffers, refill them and
 * queue them again. The _queue arrays follow the order of OpenAL's own queue, so currentFrame()
 * can turn the source's offset into a frame of the file. Players list themselves in s_players
 * without being owned by it, and as that list has no lock, they must be used from the thread that
 * runs the scheduler.
 */
#include "engine/platform/audio/AudioPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace engine
{

namespace
{

// Every live player, for the per-frame feed. A player destroyed during the feed leaves a null behind,
// removed once the feed is over, so the loop never allocates.
std::vector<AudioPlayer*> s_players;
// Set while updateAll() walks the list; forget() then keeps the positions unchanged.
bool s_feeding = false;
// Only its address matters, as the key of the scheduler entry shared by all players.
char s_feedTarget;

// Erasing during the feed would move the next player into the current place, and the loop would
// step over it.
void forget(AudioPlayer* player)
{
    auto it = std::find(s_players.begin(), s_players.end(), player);
    if (it == s_players.end())
        return;
    if (s_feeding)
        *it = nullptr;
    else
        s_players.erase(it);
}

} // namespace

// Only the decoder is opened here; no OpenAL object is made until prepareToPlay(), so a player can
// exist without a sound device.
std::unique_ptr<AudioPlayer> AudioPlayer::initWithContentsOfFile(const std::string& fullPath,
                                                                 std::string* error)
{
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::openFile(fullPath);
    if (!decoder)
    {
        if (error)
            *error = "cannot open " + fullPath;
        return nullptr;
    }
    return std::unique_ptr<AudioPlayer>(new (std::nothrow) AudioPlayer(std::move(decoder)));
}

std::unique_ptr<AudioPlayer> AudioPlayer::initWithData(Data data, AudioDecoder::Kind kind,
                                                       const std::string& name, std::string* error)
{
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::openData(std::move(data), kind, name);
    if (!decoder)
    {
        if (error)
            *error = "cannot decode " + name;
        return nullptr;
    }
    return std::unique_ptr<AudioPlayer>(new (std::nothrow) AudioPlayer(std::move(decoder)));
}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioDecoder> decoder) : _decoder(std::move(decoder))
{
    // Room for one full buffer: kBufferFrames frames with one sample per channel.
    _scratch.resize(kBufferFrames * static_cast<size_t>(_decoder->channels()));
    s_players.push_back(this);
}

AudioPlayer::~AudioPlayer()
{
    forget(this);
    if (_source != 0)
    {
        alSourceStop(_source);
        // OpenAL refuses to delete a buffer that is still attached to a source, so the queue is
        // detached before both are deleted.
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        alDeleteBuffers(kBufferCount, _buffers);
        // Clears a leftover error so that a later check elsewhere does not take it for its own.
        alGetError();
    }
}

// A nonzero _source means that all is ready, so further calls return at once. The source and the
// buffers are made together or not at all, and after a failure a later call can try again.
bool AudioPlayer::prepareToPlay()
{
    if (_source != 0)
        return true;
    if (!alcGetCurrentContext())
        return false;
    // Drops any older error, so that the check below speaks only for alGenSources().
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR)
    {
        _source = 0;
        return false;
    }
    alGenBuffers(kBufferCount, _buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteSources(1, &_source);
        _source = 0;
        std::fill(std::begin(_buffers), std::end(_buffers), 0u);
        alGetError();
        return false;
    }
    // Music is not placed in space: it plays as it was recorded.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(_source, AL_GAIN, _volume);
    alGetError();
    return true;
}

// Decodes one block into buffer and returns its length in frames, going back to the start when
// loops remain. It returns 0 at the end, leaving startFrame and the buffer unset, so the caller
// must not queue the buffer then.
size_t AudioPlayer::fillBuffer(unsigned int buffer, int64_t* startFrame)
{
    if (_decodeEnded)
        return 0;
    size_t frames = _decoder->readFrames(_scratch.data(), kBufferFrames);
    if (frames == 0)
    {
        // Loop only over a stream that gave something, so an empty one cannot spin here.
        if (!_decoder->failed() && _loopsLeft != 0 && _decodeFrame > 0 && _decoder->seekFrame(0))
        {
            // Only a positive count goes down, so -1 loops for ever, and 2 plays the audio three
            // times in all.
            if (_loopsLeft > 0)
                --_loopsLeft;
            _decodeFrame = 0;
            frames = _decoder->readFrames(_scratch.data(), kBufferFrames);
        }
        if (frames == 0)
        {
            // Kept until startStreaming() clears it, so later calls do not ask a finished decoder
            // again.
            _decodeEnded = true;
            _decodeFailed = _decoder->failed();
            return 0;
        }
    }
    *startFrame = _decodeFrame;
    _decodeFrame += static_cast<int64_t>(frames);
    const ALenum format = _decoder->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, _scratch.data(),
                 static_cast<ALsizei>(frames * static_cast<size_t>(_decoder->channels()) * sizeof(int16_t)),
                 _decoder->sampleRate());
    return frames;
}

// Stopping marks all the queued buffers as processed, which lets AL_BUFFER 0 detach them at once.
// The buffers themselves are kept for the next start.
void AudioPlayer::unqueueAll()
{
    if (_source != 0)
    {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alGetError();
    }
    _queueHead = 0;
    _queued = 0;
}

// Drops what is queued and starts again from fromFrame with the full number of loops. False means
// that nothing could be decoded or that OpenAL refused; the callers then empty the queue.
bool AudioPlayer::startStreaming(int64_t fromFrame)
{
    unqueueAll();
    _decodeEnded = false;
    _decodeFailed = false;
    _loopsLeft = _numberOfLoops;
    // When the wanted place cannot be reached, playback begins at the start instead.
    if (!_decoder->seekFrame(fromFrame))
    {
        fromFrame = 0;
        _decoder->seekFrame(0);
    }
    _decodeFrame = fromFrame;
    for (unsigned int buffer : _buffers)
    {
        int64_t start = 0;
        const size_t frames = fillBuffer(buffer, &start);
        // A short stream fills only some of the buffers, and playback starts with those.
        if (frames == 0)
            break;
        alSourceQueueBuffers(_source, 1, &buffer);
        // unqueueAll() has reset the head to 0, so the count is also the next free slot.
        _queue[_queued] = buffer;
        _queueStart[_queued] = start;
        _queueFrames[_queued] = static_cast<int64_t>(frames);
        ++_queued;
    }
    if (_queued == 0)
        return false;
    alSourcePlay(_source);
    return alGetError() == AL_NO_ERROR;
}

bool AudioPlayer::play()
{
    if (_playing)
        return true;
    if (!prepareToPlay())
        return false;
    // The source still holds its buffers and offset, so it goes on from the exact place without
    // decoding again.
    if (_paused && _queued > 0)
    {
        _paused = false;
        alSourcePlay(_source);
        _playing = true;
        ensureFeeding();
        return true;
    }
    _paused = false;
    if (!startStreaming(_position))
    {
        unqueueAll();
        return false;
    }
    _playing = true;
    ensureFeeding();
    return true;
}

void AudioPlayer::pause()
{
    if (!_playing)
        return;
    // The queue stays as it is; update() passes over the player while _playing is false.
    alSourcePause(_source);
    _playing = false;
    _paused = true;
}

void AudioPlayer::stop()
{
    // Must be read before unqueueAll(), which empties the queue that the position is worked out
    // from.
    _position = currentFrame();
    unqueueAll();
    _playing = false;
    _paused = false;
}

// OpenAL counts the offset from the start of the queue, so whole buffers are taken off until it
// falls inside one. With 1000 frames from frame 9000 followed by a looped buffer from frame 0, an
// offset of 1200 leaves 200 in the second and gives frame 200.
int64_t AudioPlayer::currentFrame() const
{
    if (_queued == 0 || _source == 0)
        return _position;
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    int64_t remaining = std::max<ALint>(offset, 0);
    for (int i = 0; i < _queued; ++i)
    {
        const int slot = (_queueHead + i) % kBufferCount;
        if (remaining < _queueFrames[slot])
            return _queueStart[slot] + remaining;
        remaining -= _queueFrames[slot];
    }
    // The offset lies past everything queued, so the position is the end of the last buffer.
    const int last = (_queueHead + _queued - 1) % kBufferCount;
    return _queueStart[last] + _queueFrames[last];
}

double AudioPlayer::currentTime() const
{
    return static_cast<double>(currentFrame()) / static_cast<double>(_decoder->sampleRate());
}

void AudioPlayer::setCurrentTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    // At 44100 Hz, 1.5 seconds are frame 66150. The limit below applies only when the length is
    // known.
    int64_t frame = static_cast<int64_t>(seconds * _decoder->sampleRate());
    if (_decoder->totalFrames() >= 0)
        frame = std::min(frame, _decoder->totalFrames());
    if (_playing)
    {
        if (!startStreaming(frame))
        {
            unqueueAll();
            _playing = false;
            _position = 0;
        }
        return;
    }
    // The paused buffers hold sound from the old place; without them, play() starts afresh from
    // _position.
    if (_paused)
    {
        unqueueAll();
        _paused = false;
    }
    _position = frame;
}

double AudioPlayer::duration() const
{
    const int64_t total = _decoder->totalFrames();
    // An unknown length, held as -1, is reported as 0.
    return total > 0 ? static_cast<double>(total) / _decoder->sampleRate() : 0.0;
}

void AudioPlayer::setVolume(float volume)
{
    _volume = volume;
    if (_source != 0)
        alSourcef(_source, AL_GAIN, std::max(volume, 0.0f));
}

void AudioPlayer::setNumberOfLoops(int64_t loops)
{
    // -1 means without end, and lower values are taken as the same.
    if (loops < -1)
        loops = -1;
    // A change while playing counts from now.
    _loopsLeft = loops;
    _numberOfLoops = loops;
}

// Takes back the buffers that have been played, refills them, and then decides whether the source
// is playing, has run dry or is finished.
void AudioPlayer::update()
{
    if (!_playing || _source == 0)
        return;
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && _queued > 0)
    {
        // OpenAL gives buffers back in the order they were queued, so the one at the head is the
        // one returned.
        ALuint buffer = _queue[_queueHead];
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _queueHead = (_queueHead + 1) % kBufferCount;
        --_queued;
        int64_t start = 0;
        const size_t frames = fillBuffer(buffer, &start);
        // At the end of the stream the buffer is not queued again, so the queue shrinks until
        // nothing is left.
        if (frames > 0)
        {
            // The slot after the last one in use, wrapping round: with four slots, head 3 and two
            // queued, it is slot 1.
            const int tail = (_queueHead + _queued) % kBufferCount;
            _queue[tail] = buffer;
            _queueStart[tail] = start;
            _queueFrames[tail] = static_cast<int64_t>(frames);
            ++_queued;
            alSourceQueueBuffers(_source, 1, &buffer);
        }
    }
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return;
    if (_queued > 0)
    {
        // The feed fell behind and the source ran dry: carry on with what is queued now.
        alSourcePlay(_source);
        alGetError();
        return;
    }
    // All loops played: back to the start, stopped, and the owner is told.
    _playing = false;
    _paused = false;
    _position = 0;
    unqueueAll();
    // Comes last, with the state already reset, so the delegate may start the player again or
    // destroy it; no member is used after the call.
    if (_delegate)
        _delegate->audioPlayerDidFinishPlaying(this, !_decodeFailed);
}

void AudioPlayer::updateAll()
{
    // A delegate called from update() could lead back here; the nested call must not clean up the
    // list under the outer loop.
    if (s_feeding)
        return;
    s_feeding = true;
    // Goes by index and reads the size each time, because a delegate may create a player, and the
    // growing vector would invalidate iterators.
    for (size_t i = 0; i < s_players.size(); ++i)
    {
        if (s_players[i])
            s_players[i]->update();
    }
    s_feeding = false;
    s_players.erase(std::remove(s_players.begin(), s_players.end(), nullptr), s_players.end());
}

// Marks only the players it pauses itself, so one that was already paused gets no word when the
// interruption ends.
void AudioPlayer::interruptAll()
{
    for (size_t i = 0; i < s_players.size(); ++i)
    {
        AudioPlayer* player = s_players[i];
        if (player && player->_playing)
        {
            player->pause();
            player->_interrupted = true;
            if (player->_delegate)
                player->_delegate->audioPlayerBeginInterruption(player);
        }
    }
}

// Does not resume the sound; that is left to the delegate. The mark is removed before the call, so
// each interruption is reported once.
void AudioPlayer::endInterruptionAll()
{
    for (size_t i = 0; i < s_players.size(); ++i)
    {
        AudioPlayer* player = s_players[i];
        if (player && player->_interrupted)
        {
            player->_interrupted = false;
            if (player->_delegate)
                player->_delegate->audioPlayerEndInterruption(player);
        }
    }
}

// Called at each start but registers only once, as the key is shared. The entry is not removed
// when players stop; update() returns at once for idle ones.
void AudioPlayer::ensureFeeding()
{
    Director* director = Director::getInstance();
    Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler || scheduler->hasPerFrameUpdate(&s_feedTarget))
        return;
    // Ahead of the game's updates, and out of reach of the purges that clear non-system entries.
    scheduler->schedulePerFrame([](float) { AudioPlayer::updateAll(); }, &s_feedTarget,
                                Scheduler::PRIORITY_SYSTEM, false);
}

} // namespace engine
