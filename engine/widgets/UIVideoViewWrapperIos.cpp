/*
 * Keeps at most one movie player for an owner and passes requests on to it. setURL discards the
 * current player, creates one for the new source and hooks its two notices; from then on these run
 * through videoFinished and playStateChange into sendEvent, which hands the owner an int. Frame
 * and ratio are also stored in the wrapper, so they survive a change of player: setURL applies the
 * ratio and play() the frame. Pause, seek, stop and similar requests do nothing while there is no
 * player.
 */
#include "engine/widgets/UIVideoViewWrapperIos.h"

#include "engine/platform/FileUtils.h"

namespace engine
{

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoPlayer* owner) : _videoPlayer(owner) {}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos()
{
    releasePlayer();
    _videoPlayer = nullptr;
}

// Detaches the player before stopping it. The member is cleared and both callbacks are dropped
// first, so a notice raised by stop() cannot come back into this wrapper; replacing a source
// therefore sends the owner no STOPPED event for the old one. The final release() matches the
// retain() in setMoviePlayer.
void UIVideoViewWrapperIos::releasePlayer()
{
    if (_moviePlayer == nullptr)
    {
        return;
    }
    MoviePlayer* player = _moviePlayer;
    _moviePlayer = nullptr;
    player->onPlaybackStateDidChange = nullptr;
    player->onPlaybackDidFinish = nullptr;
    player->stop();
    player->removeFromSuperview();
    player->release();
}

void UIVideoViewWrapperIos::setMoviePlayer(MoviePlayer* player)
{
    // The new player is retained before the old one is released, so passing the player already
    // held cannot drop its last reference.
    if (player != nullptr)
    {
        player->retain();
    }
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->release();
    }
    _moviePlayer = player;
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& relativePath)
{
    return FileUtils::getInstance()->fullPathForFilename(relativePath);
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height)
{
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->setFrame(Rect(static_cast<float>(left), static_cast<float>(top),
                                    static_cast<float>(width), static_cast<float>(height)));
    }
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled)
{
    // Acts on an existing player only; unlike the frame and the ratio, the value is not kept for a
    // player created later.
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->setFullscreen(enabled);
    }
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const
{
    return _moviePlayer != nullptr && _moviePlayer->isFullscreen();
}

void UIVideoViewWrapperIos::setURL(int source, const std::string& url)
{
    releasePlayer();
    MoviePlayer* player = nullptr;
    if (source == kSourceURL)
    {
        player = MoviePlayer::create(url, MoviePlayer::SourceType::STREAMING);
    }
    else
    {
        player = MoviePlayer::create(fullPathFromRelativePath(url), MoviePlayer::SourceType::FILE);
    }
    if (player == nullptr)
    {
        return;
    }
    setMoviePlayer(player);
    player->setScalingMode(_keepRatioEnabled ? MoviePlayer::ScalingMode::ASPECT_FIT
                                             : MoviePlayer::ScalingMode::FILL);
    player->addToGLView();
    // The callbacks capture this without keeping the wrapper alive, which is why releasePlayer
    // must clear them before the wrapper goes away. They are set last, so nothing raised during
    // the setup above reaches the owner.
    player->onPlaybackDidFinish = [this](MoviePlayer::FinishReason reason) { videoFinished(reason); };
    player->onPlaybackStateDidChange = [this]() { playStateChange(); };
}

void UIVideoViewWrapperIos::sendEvent(VideoPlayer::EventType event)
{
    if (_videoPlayer != nullptr)
    {
        _videoPlayer->onPlayEvent(static_cast<int>(event));
    }
}

void UIVideoViewWrapperIos::videoFinished(MoviePlayer::FinishReason reason)
{
    // A finish notice from a player that is already STOPPED is not a completion, so the owner gets
    // no COMPLETED for it.
    if (_moviePlayer == nullptr || _moviePlayer->playbackState() == MoviePlayer::PlaybackState::STOPPED)
    {
        // A failed source never played: its error still reaches the owner.
        if (reason == MoviePlayer::FinishReason::PLAYBACK_ERROR)
        {
            sendEvent(VideoPlayer::EventType::ERROR);
        }
        return;
    }
    // A broken playback is reported as what it is, not as a completed one.
    sendEvent(reason == MoviePlayer::FinishReason::PLAYBACK_ERROR ? VideoPlayer::EventType::ERROR
                                                                  : VideoPlayer::EventType::COMPLETED);
}

void UIVideoViewWrapperIos::playStateChange()
{
    if (_moviePlayer == nullptr)
    {
        return;
    }
    switch (_moviePlayer->playbackState())
    {
    case MoviePlayer::PlaybackState::STOPPED:
        sendEvent(VideoPlayer::EventType::STOPPED);
        break;
    case MoviePlayer::PlaybackState::PLAYING:
        sendEvent(VideoPlayer::EventType::PLAYING);
        break;
    case MoviePlayer::PlaybackState::PAUSED:
        sendEvent(VideoPlayer::EventType::PAUSED);
        break;
    default:
        break;
    }
}

void UIVideoViewWrapperIos::seekTo(float seconds)
{
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->setCurrentPlaybackTime(static_cast<double>(seconds));
    }
}

void UIVideoViewWrapperIos::setVisible(bool visible)
{
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->setHidden(!visible);
    }
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled)
{
    _keepRatioEnabled = enabled;
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->setScalingMode(enabled ? MoviePlayer::ScalingMode::ASPECT_FIT
                                             : MoviePlayer::ScalingMode::FILL);
    }
}

void UIVideoViewWrapperIos::play()
{
    if (_moviePlayer == nullptr)
    {
        return;
    }
    // A frame set before the source existed was only stored, so it is applied here, ahead of the
    // first picture.
    _moviePlayer->setFrame(Rect(static_cast<float>(_left), static_cast<float>(_top),
                                static_cast<float>(_width), static_cast<float>(_height)));
    _moviePlayer->play();
}

void UIVideoViewWrapperIos::pause()
{
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->pause();
    }
}

void UIVideoViewWrapperIos::resume()
{
    // Only a paused player continues; after stop(), resume() does nothing and play() is needed.
    if (_moviePlayer != nullptr && _moviePlayer->playbackState() == MoviePlayer::PlaybackState::PAUSED)
    {
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperIos::stop()
{
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->stop();
    }
}

} // namespace engine
