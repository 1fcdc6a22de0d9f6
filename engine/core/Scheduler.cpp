/*
 * Drives timed callbacks from update(): per-frame callbacks first, from negative through zero to
 * positive priority, then interval timers, then functions posted through a mutex-guarded queue.
 * Per-frame entries sit in three linked lists, with a hash from target to entry; timers sit in one
 * array per target, found through a second hash. Callbacks may schedule and unschedule while
 * update() walks these structures. Per-frame entries are therefore only marked during the walk and
 * freed near its end, while the running timer and its hash element are kept alive until the walk
 * is done with them.
 */
#include "engine/core/Scheduler.h"

#include "engine/core/PtrArray.h"

#include <uthash.h>

#include <new>

namespace engine
{

namespace
{

// The two kinds of timer are told apart by their selector or by their callback's key.
auto selectorTimer(SEL_SCHEDULE selector)
{
    return [selector](Timer* timer)
    {
        auto* t = dynamic_cast<TimerTargetSelector*>(timer);
        return t && t->getSelector() == selector;
    };
}

// The key is captured by reference, so the matcher must not outlive the string it was made from.
auto keyTimer(const std::string& key)
{
    return [&key](Timer* timer)
    {
        auto* t = dynamic_cast<TimerTargetCallback*>(timer);
        return t && t->getKey() == key;
    };
}

} // namespace

// Node of one of the three per-frame lists. The two flags let a walk skip the node without
// unlinking it.
struct Scheduler::ListEntry
{
    ListEntry* prev = nullptr;
    ListEntry* next = nullptr;
    std::function<void(float)> callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

// Finds a target's list node without a walk. A target has at most one, whatever its priority.
struct Scheduler::HashUpdateEntry
{
    // Address of the scheduler's head pointer, not of a node, so that removing the first node can
    // update the head.
    ListEntry** list = nullptr;
    ListEntry* entry = nullptr;
    void* target = nullptr;
    UT_hash_handle hh;
};

// The timers of one target plus the state of the walk over them. That state lives here so that
// unscheduling from inside a callback can correct it.
struct Scheduler::HashTimerEntry
{
    ptrArray* timers = nullptr;
    void* target = nullptr;
    // Slot being run by update(); it may drop to -1 when slot 0 is removed, and the loop's
    // increment then returns it to 0.
    int timerIndex = 0;
    Timer* currentTimer = nullptr;
    // True once an extra reference has been taken on currentTimer because it was removed while
    // running; update() gives that reference back.
    bool currentTimerSalvaged = false;
    bool paused = false;
    UT_hash_handle hh;
};

namespace
{
using ListEntry = Scheduler::ListEntry;

// Walks to the tail, so the cost grows with the list and entries of equal standing run in the
// order they were added.
void listAppend(ListEntry** head, ListEntry* entry)
{
    entry->next = nullptr;
    if (!*head)
    {
        entry->prev = nullptr;
        *head = entry;
        return;
    }
    ListEntry* tail = *head;
    while (tail->next)
        tail = tail->next;
    tail->next = entry;
    entry->prev = tail;
}

void listInsertBefore(ListEntry** head, ListEntry* before, ListEntry* entry)
{
    entry->next = before;
    entry->prev = before->prev;
    if (before->prev)
        before->prev->next = entry;
    else
        *head = entry;
    before->prev = entry;
}

void listRemove(ListEntry** head, ListEntry* entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        *head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    // Clears the links of the removed node, so a caller that still needs its successor must read
    // it beforehand.
    entry->prev = entry->next = nullptr;
}
} // namespace

Scheduler::Scheduler()
{
    _functionsToPerform.reserve(30);
    _functionsRunning.reserve(30);
}

Scheduler::~Scheduler()
{
    unscheduleAll();
}

// ---- timers

Scheduler::HashTimerEntry* Scheduler::timerElementFor(void* target, bool paused)
{
    // The paused argument counts only when the element is created; a target that already has one
    // keeps its current state. HASH_FIND_PTR takes the address of the key, hence &target.
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (!element)
    {
        element = new HashTimerEntry();
        element->target = target;
        element->paused = paused;
        HASH_ADD_PTR(_hashForTimers, target, element);
    }
    return element;
}

void Scheduler::addTimer(HashTimerEntry* element, Timer* timer)
{
    if (!element->timers)
        element->timers = ptrArrayNew(10);
    else
        ptrArrayEnsureExtraCapacity(element->timers, 1);
    ptrArrayAppendObject(element->timers, timer);
    // Drops the creator's reference: the timer is born with 1, the array raises it to 2, and this
    // leaves the array as sole owner.
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, uint32_t repeat, float delay,
                         bool paused)
{
    if (!selector || !target)
        return;
    // A selector already scheduled for this target gets only the new interval; repeat, delay and
    // paused are ignored. The hash key is the Ref* address, so functions taking a void* must be
    // given that same address to find the target.
    if (Timer* timer = findTimer(target, selectorTimer(selector)))
    {
        timer->setInterval(interval);
        return;
    }
    addTimer(timerElementFor(target, paused),
             new TimerTargetSelector(this, selector, target, interval, repeat, delay));
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::schedule(const std::function<void(float)>& callback, void* target, float interval,
                         uint32_t repeat, float delay, bool paused, const std::string& key)
{
    if (!target || key.empty())
        return;
    // The key identifies the timer within its target. If it is already in use, the old callback
    // stays and only the interval changes.
    if (Timer* timer = findTimer(target, keyTimer(key)))
    {
        timer->setInterval(interval);
        return;
    }
    addTimer(timerElementFor(target, paused),
             new TimerTargetCallback(this, callback, target, key, interval, repeat, delay));
}

void Scheduler::schedule(const std::function<void(float)>& callback, void* target, float interval,
                         bool paused, const std::string& key)
{
    schedule(callback, target, interval, kRepeatForever, 0.0f, paused, key);
}

// Removes the first timer that matches. The schedule methods refuse a second timer with the same
// selector or key, so one removal is enough.
template <class Match> void Scheduler::unscheduleTimer(void* target, Match match)
{
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (!element || !element->timers)
        return;
    for (ptrdiff_t i = 0; i < element->timers->count; ++i)
    {
        auto* timer = static_cast<Timer*>(element->timers->items[i]);
        if (!match(timer))
            continue;
        // The timer running right now stays alive until its update returns.
        if (timer == element->currentTimer && !element->currentTimerSalvaged)
        {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        // Set before the array's reference is dropped, while the timer is certain to exist.
        timer->_removed = true;
        ptrArrayRemoveObjectAtIndex(element->timers, i, true);
        // Keep the tick in progress from skipping the timer that moved into this slot.
        if (element->timerIndex >= i)
            element->timerIndex--;
        if (element->timers->count == 0)
        {
            // update() still reads this element after the callback returns, so it is only flagged
            // here and deleted there.
            if (_currentTarget == element)
                _currentTargetSalvaged = true;
            else
                removeHashElement(element);
        }
        return;
    }
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (!selector || !target)
        return;
    unscheduleTimer(target, selectorTimer(selector));
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    if (!target || key.empty())
        return;
    unscheduleTimer(target, keyTimer(key));
}

// Returns a borrowed pointer: the array keeps the reference, and unscheduling may destroy the
// timer.
Timer* Scheduler::findTimer(void* target, const std::function<bool(Timer*)>& match) const
{
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (!element || !element->timers)
        return nullptr;
    for (ptrdiff_t i = 0; i < element->timers->count; ++i)
    {
        auto* timer = static_cast<Timer*>(element->timers->items[i]);
        if (match(timer))
            return timer;
    }
    return nullptr;
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const
{
    if (!selector || !target)
        return false;
    return findTimer(target, selectorTimer(selector)) != nullptr;
}

bool Scheduler::isScheduled(const std::string& key, void* target) const
{
    if (!target || key.empty())
        return false;
    return findTimer(target, keyTimer(key)) != nullptr;
}

// Must not be called on the element update() is visiting. The flags are set first because freeing
// the array may destroy the timers; an element without an array is accepted.
void Scheduler::removeHashElement(HashTimerEntry* element)
{
    if (element->timers)
    {
        for (ptrdiff_t i = 0; i < element->timers->count; ++i)
            static_cast<Timer*>(element->timers->items[i])->_removed = true;
    }
    ptrArrayFree(element->timers);
    HASH_DEL(_hashForTimers, element);
    delete element;
}

// ---- per-frame callbacks

void Scheduler::priorityIn(ListEntry** list, const std::function<void(float)>& callback, void* target,
                           int priority, bool paused)
{
    auto* entry = new ListEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Keeps the list in ascending order, with equals in order of arrival: adding -5 to -10, -5, -1
    // stops at -1 and gives -10, -5, -5, -1.
    ListEntry* before = *list;
    while (before && before->priority <= priority)
        before = before->next;
    if (before)
        listInsertBefore(list, before, entry);
    else
        listAppend(list, entry);

    auto* hashEntry = new HashUpdateEntry();
    hashEntry->target = target;
    hashEntry->list = list;
    hashEntry->entry = entry;
    HASH_ADD_PTR(_hashForUpdates, target, hashEntry);
}

// Needs no search for a position, because this list holds only priority 0, the default of a new
// entry.
void Scheduler::appendIn(ListEntry** list, const std::function<void(float)>& callback, void* target,
                         bool paused)
{
    auto* entry = new ListEntry();
    entry->callback = callback;
    entry->target = target;
    entry->paused = paused;
    listAppend(list, entry);

    auto* hashEntry = new HashUpdateEntry();
    hashEntry->target = target;
    hashEntry->list = list;
    hashEntry->entry = entry;
    HASH_ADD_PTR(_hashForUpdates, target, hashEntry);
}

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority,
                                 bool paused)
{
    if (!target)
        return;
    HashUpdateEntry* hashEntry = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashEntry);
    // During a tick, or with an unchanged priority, the existing entry is reused: it keeps its
    // callback and priority, takes the new paused state and loses any deletion mark. Otherwise the
    // target is removed and added afresh, since a new priority may mean another list.
    if (hashEntry)
    {
        // Compare with the entry's own priority: an unchanged priority keeps the entry where it is.
        if (hashEntry->entry->priority == priority || _updateHashLocked)
        {
            hashEntry->entry->markedForDeletion = false;
            hashEntry->entry->paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    if (priority == 0)
        appendIn(&_updates0List, callback, target, paused);
    else if (priority < 0)
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    else
        priorityIn(&_updatesPosList, callback, target, priority, paused);
}

void Scheduler::removeUpdateFromHash(ListEntry* entry)
{
    HashUpdateEntry* hashEntry = nullptr;
    // A local copy of the key is needed because the lookup takes its address.
    void* target = entry->target;
    HASH_FIND_PTR(_hashForUpdates, &target, hashEntry);
    if (!hashEntry)
        return;
    listRemove(hashEntry->list, hashEntry->entry);
    delete hashEntry->entry;
    HASH_DEL(_hashForUpdates, hashEntry);
    delete hashEntry;
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target)
        return;
    HashUpdateEntry* hashEntry = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashEntry);
    if (!hashEntry)
        return;
    // While update() runs, nodes stay linked because a walk may hold one as its next step. The
    // mark stops the callback at once, and the closing sweep frees the node.
    if (_updateHashLocked)
        hashEntry->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(hashEntry->entry);
}

bool Scheduler::hasPerFrameUpdate(void* target) const
{
    HashUpdateEntry* hashEntry = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashEntry);
    // A marked entry counts as gone although it is still in the hash.
    return hashEntry && !hashEntry->entry->markedForDeletion;
}

// ---- removal of many

void Scheduler::unscheduleAllTimersForTarget(void* target)
{
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (!element)
        return;
    if (element->timers)
    {
        // Emptying the array drops its reference to the running timer, so an extra one is taken
        // first unless an earlier removal already did so.
        if (element->currentTimer && !element->currentTimerSalvaged &&
            ptrArrayContainsObject(element->timers, element->currentTimer))
        {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        for (ptrdiff_t i = 0; i < element->timers->count; ++i)
            static_cast<Timer*>(element->timers->items[i])->_removed = true;
        ptrArrayRemoveAllObjects(element->timers);
    }
    // The element under the walk stays, now with an empty array, and may receive new timers before
    // the callback returns; update() looks at it again before deleting it.
    if (_currentTarget == element)
        _currentTargetSalvaged = true;
    else
        removeHashElement(element);
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;
    unscheduleAllTimersForTarget(target);
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // Timers have no priority: all of them go. Per-frame callbacks go by priority.
    for (HashTimerEntry* element = _hashForTimers; element;)
    {
        // Read before the call, which may delete the element.
        auto* next = static_cast<HashTimerEntry*>(element->hh.next);
        unscheduleAllTimersForTarget(element->target);
        element = next;
    }

    auto sweep = [this](ListEntry* list, auto shouldGo)
    {
        for (ListEntry* entry = list; entry;)
        {
            // Outside a tick unscheduleUpdate deletes the entry, so its successor is read first.
            ListEntry* next = entry->next;
            if (shouldGo(entry->priority))
                unscheduleUpdate(entry->target);
            entry = next;
        }
    };
    // With a minimum of -5, entries at -10 stay while -5, -1, 0 and the positive ones go. With 3,
    // only positive entries from 3 upward go.
    if (minPriority < 0)
        sweep(_updatesNegList, [minPriority](int p) { return p >= minPriority; });
    if (minPriority <= 0)
        sweep(_updates0List, [](int) { return true; });
    sweep(_updatesPosList, [minPriority](int p) { return p >= minPriority; });
}

// ---- pausing

void Scheduler::pauseTarget(void* target)
{
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element)
        element->paused = true;
    HashUpdateEntry* hashEntry = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashEntry);
    if (hashEntry)
        hashEntry->entry->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element)
        element->paused = false;
    HashUpdateEntry* hashEntry = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashEntry);
    if (hashEntry)
        hashEntry->entry->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const
{
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    // Timers answer first; the per-frame flag is consulted only for a target without a timer
    // element.
    if (element)
        return element->paused;
    HashUpdateEntry* hashEntry = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashEntry);
    return hashEntry && hashEntry->entry->paused;
}

std::set<void*> Scheduler::pauseAllTargets()
{
    return pauseAllTargetsWithMinPriority(PRIORITY_SYSTEM);
}

std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority)
{
    // A set, because a target with both timers and a per-frame callback is met twice. Targets that
    // were already paused are included, so handing the result to resumeTargets resumes them as
    // well.
    std::set<void*> paused;
    for (HashTimerEntry* element = _hashForTimers; element;
         element = static_cast<HashTimerEntry*>(element->hh.next))
    {
        element->paused = true;
        paused.insert(element->target);
    }
    // Timers have no priority, so those above are paused whatever the minimum; only per-frame
    // entries are filtered by it.
    for (ListEntry* list : {_updatesNegList, _updates0List, _updatesPosList})
    {
        for (ListEntry* entry = list; entry; entry = entry->next)
        {
            if (entry->priority >= minPriority)
            {
                entry->paused = true;
                paused.insert(entry->target);
            }
        }
    }
    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targets)
{
    for (void* target : targets)
        resumeTarget(target);
}

// ---- other threads

void Scheduler::performFunctionInMainThread(std::function<void()> function)
{
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
}

void Scheduler::removeAllFunctionsToBePerformedInMainThread()
{
    // Drops only what is still waiting: functions that update() has already swapped out for this
    // frame still run.
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.clear();
}

// ---- the tick

void Scheduler::update(float dt)
{
    // Held through the timer walk too, so a timer callback that unschedules a per-frame callback
    // also only marks it.
    _updateHashLocked = true;
    // The scaled time reaches both per-frame callbacks and timers: a scale of 0.5 turns 0.02 into
    // 0.01.
    if (_timeScale != 1.0f)
        dt *= _timeScale;

    // Each head is read when its walk starts: an entry added to an empty list by an earlier walk runs too.
    for (ListEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList})
    {
        for (ListEntry* entry = *list; entry;)
        {
            // Read before the callback, so an entry that the tail's callback appends to the same
            // list waits for the next frame.
            ListEntry* next = entry->next;
            if (!entry->paused && !entry->markedForDeletion)
                entry->callback(dt);
            entry = next;
        }
    }

    for (HashTimerEntry* element = _hashForTimers; element;)
    {
        _currentTarget = element;
        _currentTargetSalvaged = false;
        if (!element->paused && element->timers)
        {
            // The count is read again on each pass, so a timer a callback adds to this target is
            // visited in this same walk if its slot lies ahead.
            for (element->timerIndex = 0; element->timerIndex < element->timers->count; ++element->timerIndex)
            {
                element->currentTimer = static_cast<Timer*>(element->timers->items[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                // Gives back the reference taken when the timer was removed during its own update;
                // this may destroy it.
                if (element->currentTimerSalvaged)
                    element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }
        // Read only after the timers have run, because their callbacks may have deleted the
        // element that used to follow.
        auto* next = static_cast<HashTimerEntry*>(element->hh.next);
        // The count is checked again because a callback may remove the last timer and then
        // schedule a new one; the element must then survive.
        if (_currentTargetSalvaged && (!element->timers || element->timers->count == 0))
            removeHashElement(element);
        element = next;
    }

    // No walk is in progress any more, so marked entries can be unlinked. An entry scheduled again
    // after being marked has lost its mark and stays.
    for (ListEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList})
    {
        for (ListEntry* entry = *list; entry;)
        {
            ListEntry* next = entry->next;
            if (entry->markedForDeletion)
                removeUpdateFromHash(entry);
            entry = next;
        }
    }

    // Unlocked before the posted functions run, so a per-frame callback they unschedule is removed
    // at once.
    _updateHashLocked = false;
    _currentTarget = nullptr;

    {
        // The lock covers only the swap. A posted function can therefore post another without
        // deadlock, and that one waits for the next frame.
        std::lock_guard<std::mutex> lock(_performMutex);
        _functionsRunning.swap(_functionsToPerform);
    }
    // Swapped rather than moved so both buffers keep their capacity from frame to frame.
    for (auto& function : _functionsRunning)
        function();
    _functionsRunning.clear();
}

} // namespace engine
