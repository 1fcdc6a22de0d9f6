#pragma once

#include "engine/widgets/MoviePlayer.h"

#include <string>

namespace engine
{
namespace experimental
{
namespace ui
{

// The owner of a video view: the widget that drives the wrapper receives its play events here.
class VideoPlayer
{
public:
    enum class EventType : int
    {
        PLAYING = 0,
        PAUSED = 1,
        STOPPED = 2,
        COMPLETED = 3,
        // The source could not be opened or decoded (also reported at the end of a broken playback).
        ERROR = 4,
    };

    virtual ~VideoPlayer() = default;
    virtual void onPlayEvent(int event) = 0;
};

} // namespace ui
} // namespace experimental

// The platform half of a video view: owns one movie player, shows it in its frame over the GL view, forwards
// play, pause, seek and layout requests, and turns the player's notices into play events for its owner.
// Settings made before a source exists are kept and applied to the player made later.
class UIVideoViewWrapperIos
{
public:
    using VideoPlayer = experimental::ui::VideoPlayer;

    // Source kinds of setURL.
    static constexpr int kSourceFile = 0;
    static constexpr int kSourceURL = 1;

    // The owner is not retained; it must outlive the wrapper or be cleared with setOwner(nullptr).
    explicit UIVideoViewWrapperIos(VideoPlayer* owner);
    ~UIVideoViewWrapperIos();
    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    void setOwner(VideoPlayer* owner) { _videoPlayer = owner; }

    // Frame in the GL view's platform view points (origin top left).
    void setFrame(int left, int top, int width, int height);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    // A file name is resolved through the file utilities; a URL must be http or https.
    void setURL(int source, const std::string& url);
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void play();
    void pause();
    void resume();
    void stop();

    MoviePlayer* moviePlayer() const { return _moviePlayer; }
    void setMoviePlayer(MoviePlayer* player);

    static std::string fullPathFromRelativePath(const std::string& relativePath);

    // The player's notices.
    void videoFinished(MoviePlayer::FinishReason reason);
    void playStateChange();

private:
    void sendEvent(VideoPlayer::EventType event);
    void releasePlayer();

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    VideoPlayer* _videoPlayer = nullptr; // not retained
    MoviePlayer* _moviePlayer = nullptr; // retained
};

} // namespace engine
