#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/platform/VideoDecoder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

class EventListenerCustom;
class Sprite;
class Texture2D;

// The movie player of this platform: plays the video stream of a local file or an http(s) URL and draws the
// current frame as a texture in its frame over the GL view (after the scene, before the frame is presented).
// Its notices (state changed, playback finished) reach the observer on the main thread between frames, as the
// platform's notification centre delivers them. Sound is not played.
//
// Frames are read and decoded on a thread of the player's own, a few ahead of the one shown, so that no frame
// of the game waits on the network: a stream opens there within the open timeout (meanwhile the view shows
// what it showed before, and play and seek wait for it), a stream that runs dry holds its picture (and its
// clock) until more comes, and one that brings too little for too long fails as a source that cannot be
// played. A file's next frame is a moment's work, which the frame waits for, so that a file plays as the game
// clock says. The thread never outlives the player: stop, a new source and the player's end interrupt and
// join it, and so does the program's exit for a player still alive then; the interrupt wakes a wait on the
// network at once, so none of them waits on a server. Stopping a stream gives it up; play opens it again.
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
    // Decoded frames held ready ahead of the one shown.
    static constexpr int kQueuedFrames = 3;

    // Opens a file at once and a stream in the background; a source that cannot be played gives a player
    // that reports a finish with PLAYBACK_ERROR at the next frame once that is known (and logs why). Null
    // only when out of memory.
    static MoviePlayer* create(const std::string& source, SourceType type);

    // The open timeout of streams opened from now on (main thread).
    static void setOpenTimeout(double seconds);
    static double getOpenTimeout();
    // The seconds of waiting over which a stream opened from now on must bring VideoDecoder's
    // kMinProgressBytes, else it fails (main thread).
    static void setNetworkTimeout(double seconds);
    static double getNetworkTimeout();
    // How long one network wait of a stream opened from now on may last before the thread asks again whether
    // it should end (main thread). Stopping or dropping the player wakes the wait at once, whatever its
    // length.
    static void setNetworkWaitSlice(int milliseconds);
    static int getNetworkWaitSlice();

    ~MoviePlayer() override;

    void play();
    void pause();
    void stop();
    PlaybackState playbackState() const { return _state; }
    void setCurrentPlaybackTime(double seconds);
    double currentPlaybackTime() const { return _clock; }
    bool hasFailed() const { return _failed; }
    // A stream is being opened.
    bool isOpening() const { return _opening; }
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

    // What the main thread and the decoding thread share.
    struct Worker;

    MoviePlayer();
    // Starts the decoding thread; on a stream not open yet, it opens it first.
    void startThread();
    // Interrupts and joins the decoding thread, if one runs.
    void stopThread();
    // The same, with the live players' lock held.
    void joinThreadLocked();
    // Interrupts and joins the thread of every player still alive, at the program's exit.
    static void stopAllThreads();
    // Takes up what the thread reports: a stream's open, or a failure.
    void takeUpThread();
    // Hands a seek to the thread (the latest wins); the frames decoded before it are dropped.
    void requestSeek(double seconds);
    void post(Notice notice, FinishReason reason = FinishReason::PLAYBACK_ENDED);
    void setState(PlaybackState state);
    void deliverNotices();
    void advance(float dt);
    void rewind();
    void showFrame();
    void drawOverGLView();
    void fail(const std::string& why);

    std::unique_ptr<Worker> _worker;
    std::unique_ptr<VideoDecoder> _decoder; // the thread's while it runs
    bool _network = false;
    bool _opening = false; // a stream's open runs on the thread
    bool _opened = false;  // the decoder is open and its size known
    std::string _caFile;   // the authorities a stream's peer is checked against
    bool _playWhenOpen = false;
    // The frames to come begin at the start: nothing taken, passed over or sought since the open or the last
    // rewind.
    bool _fromStart = true;
    // A place was sought while stopped: the next play starts there.
    bool _keepPlace = false;
    std::string _source;
    std::string _error;
    PlaybackState _state = PlaybackState::STOPPED;
    double _clock = 0.0;
    bool _failed = false;
    bool _finishPosted = false;
    double _shownSeconds = 0.0;
    int _width = 0;
    int _height = 0;
    double _frameDuration = 0.0;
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
