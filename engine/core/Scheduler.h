#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Timer.h"

#include <climits>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace engine
{

struct ptrArray;

// The engine's clock. Once per frame `update` calls, in this order: per-frame callbacks of negative priority,
// of priority 0 (in order of registration), of positive priority, then every target's timers (targets in the
// order they first got a timer), then the functions posted from other threads.
//
// Targets are identified by address only and are never retained; a target must be unscheduled before it
// dies. Pass the same pointer for a target everywhere (for Ref subclasses, Ref is the first base).
// Scheduling and unscheduling from inside callbacks is safe: what would disturb the tick in progress is
// deferred to its end.
class Scheduler : public Ref
{
public:
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    static constexpr int PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One tick of dt seconds (scaled by the time scale).
    void update(float dt);

    // Selector timers. Scheduling a selector the target already has only changes its interval.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, uint32_t repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;

    // Function timers, told apart by key per target; same rules as the selector timers.
    void schedule(const std::function<void(float)>& callback, void* target, float interval, uint32_t repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const std::function<void(float)>& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // The target's per-frame callback. Re-registering with another priority moves it, except during a tick,
    // when only the paused flag is updated.
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority,
                          bool paused);
    template <class T> void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void unscheduleUpdate(void* target);
    bool hasPerFrameUpdate(void* target) const;

    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Every timer, and the per-frame callbacks of at least minPriority.
    void unscheduleAllWithMinPriority(int minPriority);

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;
    // Pauses every target (with a per-frame priority of at least minPriority) and returns them.
    std::set<void*> pauseAllTargets();
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targets);

    // Any thread: runs the function on the main thread at the end of the next tick.
    void performFunctionInMainThread(std::function<void()> function);
    void removeAllFunctionsToBePerformedInMainThread();

    struct ListEntry;
    struct HashUpdateEntry;
    struct HashTimerEntry;

private:
    template <class Match> void unscheduleTimer(void* target, Match match);
    Timer* findTimer(void* target, const std::function<bool(Timer*)>& match) const;
    void addTimer(HashTimerEntry* element, Timer* timer);
    HashTimerEntry* timerElementFor(void* target, bool paused);
    void removeHashElement(HashTimerEntry* element);
    void unscheduleAllTimersForTarget(void* target);
    void removeUpdateFromHash(ListEntry* entry);
    void priorityIn(ListEntry** list, const std::function<void(float)>& callback, void* target, int priority,
                    bool paused);
    void appendIn(ListEntry** list, const std::function<void(float)>& callback, void* target, bool paused);

    float _timeScale = 1.0f;

    ListEntry* _updatesNegList = nullptr;
    ListEntry* _updates0List = nullptr;
    ListEntry* _updatesPosList = nullptr;
    HashUpdateEntry* _hashForUpdates = nullptr;
    HashTimerEntry* _hashForTimers = nullptr;
    HashTimerEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;

    std::vector<std::function<void()>> _functionsToPerform;
    std::vector<std::function<void()>> _functionsRunning;
    std::mutex _performMutex;
};

} // namespace engine
