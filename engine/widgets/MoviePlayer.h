#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/platform/VideoDecoder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

class EventListenerCustom;
class Sprite;
class Texture2D;

// The movie player of this platform: plays the video stream of a local file or an http(s) URL, decoding on
// the main thread as frames pass, and draws the current frame as a texture in its frame over the GL view
// (after the scene, before the frame is presented). Its notices (state changed, playback finished) reach the
// observer on the main thread between frames, as the platform's notification centre delivers them. Sound is
// not played.
//
// A stream is opened on a thread of its own, within the open timeout, so that a server slow to answer never
// holds up the frames: meanwhile the view shows what it showed before (nothing of a new player), play and
// seek wait for the stream, and the outcome is taken up on the main thread at the first frame after it.
// Stopping (or dropping) the player while it opens gives the open up at once; play opens it again.
class MoviePlayer : public Ref
{
public:
    enum class SourceType : int
    {
        UNKNOWN = 0,
        FILE = 1,
        STREAMING = 2,
    };

    enum class PlaybackState : int
    {
        STOPPED = 0,
        PLAYING = 1,
        PAUSED = 2,
        INTERRUPTED = 3,
        SEEKING_FORWARD = 4,
        SEEKING_BACKWARD = 5,
    };

    enum class ScalingMode : int
    {
        NONE = 0,
        ASPECT_FIT = 1,
        ASPECT_FILL = 2,
        FILL = 3,
    };

    enum class FinishReason : int
    {
        PLAYBACK_ENDED = 0,
        PLAYBACK_ERROR = 1,
        USER_EXITED = 2,
    };

    // Seconds a stream may take to open before it counts as one that cannot be played.
    static constexpr double kDefaultOpenTimeout = 20.0;

    // Opens a file at once and a stream in the background; a source that cannot be played gives a player
    // that reports a finish with PLAYBACK_ERROR at the next frame once that is known (and logs why). Null
    // only when out of memory.
    static MoviePlayer* create(const std::string& source, SourceType type);

    // The open timeout of streams created from now on (main thread).
    static void setOpenTimeout(double seconds);
    static double getOpenTimeout();

    ~MoviePlayer() override;

    void play();
    void pause();
    void stop();
    PlaybackState playbackState() const { return _state; }
    void setCurrentPlaybackTime(double seconds);
    double currentPlaybackTime() const { return _clock; }
    bool hasFailed() const { return _failed; }
    // A stream is being opened.
    bool isOpening() const { return _opening != nullptr; }
    const std::string& errorText() const { return _error; }

    // ---- the view ----
    // Frame in view points (origin top left), as the GL view's platform view measures.
    void setFrame(const Rect& frame) { _frame = frame; }
    const Rect& frame() const { return _frame; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }
    void setScalingMode(ScalingMode mode) { _scalingMode = mode; }
    ScalingMode scalingMode() const { return _scalingMode; }
    // Full screen draws over the whole GL view instead of the frame.
    void setFullscreen(bool fullscreen) { _fullscreen = fullscreen; }
    bool isFullscreen() const { return _fullscreen; }
    // Starts drawing over the GL view and ticking with the frames; removeFromSuperview ends both.
    void addToGLView();
    void removeFromSuperview();
    bool hasSuperview() const { return _attached; }

    // Observers of the two notices (the notification centre's part); empty ones are not called.
    std::function<void()> onPlaybackStateDidChange;
    std::function<void(FinishReason)> onPlaybackDidFinish;

    // One frame: delivers the notices posted since the last one, then advances playback by dt seconds.
    void update(float dt);

    // The texture of the frame shown (null before the first frame) and how many frames were shown.
    Texture2D* texture() const { return _texture; }
    int framesShown() const { return _framesShown; }

private:
    enum class Notice
    {
        STATE_CHANGED,
        FINISHED,
    };

    // One open of a stream on its own thread; shared with that thread, which outlives a player dropped
    // meanwhile.
    struct Opening;

    MoviePlayer() = default;
    void startOpening();
    void cancelOpening();
    // Takes up the outcome of an open that has ended.
    void finishOpening();
    void post(Notice notice, FinishReason reason = FinishReason::PLAYBACK_ENDED);
    void setState(PlaybackState state);
    void deliverNotices();
    void advance(float dt);
    void rewind();
    void showFrame();
    void drawOverGLView();
    void fail(const std::string& why);

    std::unique_ptr<VideoDecoder> _decoder; // null until open
    std::shared_ptr<Opening> _opening;
    std::string _caFile; // the authorities a stream's peer is checked against
    bool _playWhenOpen = false;
    double _seekWhenOpen = -1.0;
    std::string _source;
    std::string _error;
    PlaybackState _state = PlaybackState::STOPPED;
    double _clock = 0.0;
    bool _failed = false;
    bool _endOfStream = false;
    bool _finishPosted = false;
    bool _haveNext = false;
    double _nextSeconds = 0.0;
    double _shownSeconds = 0.0;
    std::vector<uint8_t> _next;    // decoded ahead, shown when its time comes
    std::vector<uint8_t> _current; // the frame on screen
    int _framesShown = 0;

    std::vector<std::pair<Notice, FinishReason>> _notices;
    std::vector<std::pair<Notice, FinishReason>> _delivering;

    Rect _frame;
    bool _hidden = false;
    bool _fullscreen = false;
    ScalingMode _scalingMode = ScalingMode::ASPECT_FIT;
    bool _attached = false;
    Texture2D* _texture = nullptr;                // retained
    Sprite* _sprite = nullptr;                    // retained; drawn after the scene
    EventListenerCustom* _drawListener = nullptr; // retained
};

} // namespace engine
