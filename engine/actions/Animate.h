#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animation.h"

namespace engine
{

class EventCustom;
class Sprite;
class SpriteFrame;

// Plays an animation on a sprite: each frame is shown once its start time is reached, and frames with user
// info send "AnimationFrameDisplayedNotification" through the Director's event dispatcher as they are shown.
class Animate : public ActionInterval
{
public:
    static Animate* create(Animation* animation);

    ~Animate() override;

    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    void setAnimation(Animation* animation);

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo;
};

} // namespace engine
