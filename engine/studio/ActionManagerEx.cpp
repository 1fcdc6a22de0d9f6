/*
 * Reads a layout's UI animations from ordinary JSON or from the compact tree and turns them into
 * engine actions that play on widgets or pose them at a given time. A load runs from the manager
 * through ActionObject and ActionNode down to the key frames, which each node keeps in one list
 * per kind. A node has to find its widget before it receives the unit time, because setting the
 * unit time builds its spawn and a node without a target builds nothing. play needs that spawn,
 * while updateToTime works from the frames directly.
 */
#include "engine/studio/ActionManagerEx.h"

#include "engine/actions/ActionInterval.h"
#include "engine/core/Utils.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/widgets/Helper.h"
#include "engine/widgets/Widget.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace studio
{

namespace
{

// Frame values of one frame object; what a file leaves out reads as 0 (colours: 255 for green and blue in
// the compact form), never as memory left over.
struct FrameFields
{
    int index = 0;
    int easing = 0;
    std::vector<float> parameters;
};

// The frame comes back autoreleased, so it lasts only if addFrame retains it. The fields are
// copied here, so they must be complete before the call. Null means the allocation failed, and the
// callers then skip this frame.
template <typename Frame> Frame* makeFrame(const FrameFields& fields)
{
    auto* frame = new (std::nothrow) Frame();
    if (!frame)
    {
        return nullptr;
    }
    frame->autorelease();
    frame->setFrameIndex(fields.index);
    frame->setEasingType(fields.easing);
    frame->setEasingParameters(fields.parameters);
    return frame;
}

float textToFloat(const char* text)
{
    return float(engine::utils::atof(text));
}

// Frames numbered at both ends of int's range are further apart than an int counts.
float framesBetween(const ActionFrame* from, const ActionFrame* to)
{
    return float(double(to->getFrameIndex()) - double(from->getFrameIndex()));
}

} // namespace

ActionNode::ActionNode() = default;

// Gives back the references taken by play, buildAction and addFrame. The target is not released,
// because bindTarget takes no reference to it.
ActionNode::~ActionNode()
{
    if (_runSequence)
        _runSequence->release();
    if (_spawn)
        _spawn->release();
    for (auto& list : _frames)
    {
        for (ActionFrame* frame : list)
        {
            frame->release();
        }
    }
}

// The kind serves as an array index, so it has to stay below kKindCount. Frames are appended in
// file order and not sorted; the durations, the first and last index and updateToTime all rely on
// ascending frame indices.
void ActionNode::addFrame(ActionFrame* frame)
{
    if (frame)
    {
        frame->retain();
        _frames[frame->getKind()].push_back(frame);
    }
}

void ActionNode::loadJson(const rapidjson::Value& node, engine::Ref* root)
{
    const JsonAccessor& json = *JsonAccessor::getInstance();
    _actionTag = json.readInt(node, "ActionTag", 0);
    const int count = json.readArraySize(node, "actionframelist", 0);
    for (int i = 0; i < count; ++i)
    {
        const rapidjson::Value& f = json.arrayElement(node, "actionframelist", i);
        FrameFields fields;
        fields.index = json.readInt(f, "frameid", 0);
        fields.easing = json.readInt(f, "tweenType", 0);
        const int parameters = json.readArraySize(f, "tweenParameter", 0);
        for (int p = 0; p < parameters; ++p)
        {
            fields.parameters.push_back(json.readFloatAt(f, "tweenParameter", p, 0));
        }
        // One key per kind decides whether a frame is made: positionx, scalex, rotation, opacity
        // or colorr. An object with positionx and opacity gives a move frame and a fade frame
        // sharing one index and easing, while positiony without positionx gives no frame.
        if (json.hasMember(f, "positionx"))
        {
            if (auto* frame = makeFrame<ActionMoveFrame>(fields))
            {
                frame->setPosition(
                    engine::Vec2(json.readFloat(f, "positionx", 0), json.readFloat(f, "positiony", 0)));
                addFrame(frame);
            }
        }
        if (json.hasMember(f, "scalex"))
        {
            if (auto* frame = makeFrame<ActionScaleFrame>(fields))
            {
                frame->setScaleX(json.readFloat(f, "scalex", 0));
                frame->setScaleY(json.readFloat(f, "scaley", 0));
                addFrame(frame);
            }
        }
        if (json.hasMember(f, "rotation"))
        {
            if (auto* frame = makeFrame<ActionRotationFrame>(fields))
            {
                frame->setRotation(json.readFloat(f, "rotation", 0));
                addFrame(frame);
            }
        }
        if (json.hasMember(f, "opacity"))
        {
            if (auto* frame = makeFrame<ActionFadeFrame>(fields))
            {
                frame->setOpacity(json.readInt(f, "opacity", 0));
                addFrame(frame);
            }
        }
        if (json.hasMember(f, "colorr"))
        {
            if (auto* frame = makeFrame<ActionTintFrame>(fields))
            {
                // The mask keeps the low byte of each channel, so 256 becomes 0 and -1 becomes
                // 255.
                frame->setColor(engine::Color3B(GLubyte(json.readInt(f, "colorr", 0) & 0xff),
                                                GLubyte(json.readInt(f, "colorg", 0) & 0xff),
                                                GLubyte(json.readInt(f, "colorb", 0) & 0xff)));
                addFrame(frame);
            }
        }
    }
    // The search uses _actionTag, so it has to follow the reading of the tag.
    bindTarget(root);
}

// Makes each frame as soon as the closing key of its kind arrives, so the order of the keys
// matters. frameid, tweenType and tweenParameter must precede the values, positionx must precede
// positiony, scalex must precede scaley, and colorb and colorg must precede colorr.
void ActionNode::loadCompact(const CompactJsonLoader* loader, const CompactJsonNode* node, engine::Ref* root)
{
    const CompactJsonNode* frames = nullptr;
    for (int i = 0; i < node->childCount(); ++i)
    {
        const CompactJsonNode* child = node->child(loader, i);
        const char* key = child->keyText(loader);
        if (!std::strcmp(key, "ActionTag"))
            _actionTag = textToInt(child->valueText(loader));
        else if (!std::strcmp(key, "actionframelist"))
            frames = child;
    }
    FrameFields fields;
    float x = 0, scaleX = 0;
    for (int i = 0; frames && i < frames->childCount(); ++i)
    {
        const CompactJsonNode* f = frames->child(loader, i);
        // Parameters are appended one at a time, so without this a frame would carry the previous
        // frame's values in front of its own.
        fields.parameters.clear();
        int green = 255, blue = 255;
        for (int k = 0; k < f->childCount(); ++k)
        {
            const CompactJsonNode* child = f->child(loader, k);
            const char* key = child->keyText(loader);
            const char* value = child->valueText(loader);
            if (!std::strcmp(key, "frameid"))
                fields.index = textToInt(value);
            else if (!std::strcmp(key, "tweenType"))
                fields.easing = textToInt(value);
            else if (!std::strcmp(key, "tweenParameter"))
            {
                for (int p = 0; p < child->childCount(); ++p)
                    fields.parameters.push_back(textToFloat(child->child(loader, p)->valueText(loader)));
            }
            else if (!std::strcmp(key, "positionx"))
                x = textToFloat(value);
            else if (!std::strcmp(key, "positiony"))
            {
                if (auto* frame = makeFrame<ActionMoveFrame>(fields))
                {
                    frame->setPosition(engine::Vec2(x, textToFloat(value)));
                    addFrame(frame);
                }
            }
            else if (!std::strcmp(key, "scalex"))
                scaleX = textToFloat(value);
            else if (!std::strcmp(key, "scaley"))
            {
                if (auto* frame = makeFrame<ActionScaleFrame>(fields))
                {
                    frame->setScaleX(scaleX);
                    frame->setScaleY(textToFloat(value));
                    addFrame(frame);
                }
            }
            else if (!std::strcmp(key, "rotation"))
            {
                if (auto* frame = makeFrame<ActionRotationFrame>(fields))
                {
                    frame->setRotation(textToFloat(value));
                    addFrame(frame);
                }
            }
            else if (!std::strcmp(key, "opacity"))
            {
                if (auto* frame = makeFrame<ActionFadeFrame>(fields))
                {
                    frame->setOpacity(textToInt(value));
                    addFrame(frame);
                }
            }
            else if (!std::strcmp(key, "colorb"))
                blue = textToInt(value) & 0xff;
            else if (!std::strcmp(key, "colorg"))
                green = textToInt(value) & 0xff;
            else if (!std::strcmp(key, "colorr"))
            {
                if (auto* frame = makeFrame<ActionTintFrame>(fields))
                {
                    frame->setColor(
                        engine::Color3B(GLubyte(textToInt(value) & 0xff), GLubyte(green), GLubyte(blue)));
                    addFrame(frame);
                }
            }
        }
    }
    bindTarget(root);
}

// A root that is not a widget, or a tag that is not found, leaves _target as it was. The pointer
// is stored without a retain, so the widget's lifetime rests with its other owners.
void ActionNode::bindTarget(engine::Ref* root)
{
    auto* widget = dynamic_cast<engine::ui::Widget*>(root);
    if (!widget)
    {
        return;
    }
    if (engine::ui::Widget* found = engine::ui::Helper::seekActionWidgetByActionTag(widget, _actionTag))
    {
        _target = found;
    }
}

engine::Node* ActionNode::getTargetNode()
{
    return dynamic_cast<engine::Node*>(_target);
}

// The durations are fixed when the spawn is built, so a new unit time needs a rebuild.
void ActionNode::setUnitTime(float time)
{
    _unitTime = time;
    buildAction();
}

// Builds one sequence per frame kind and joins them in a spawn, so that the kinds run side by
// side. Without a target it returns null and leaves the earlier spawn in place; with a target but
// no usable steps the stored spawn becomes null, and play then does nothing.
engine::Spawn* ActionNode::buildAction()
{
    if (!_target)
    {
        return nullptr;
    }
    std::vector<engine::FiniteTimeAction*> spawnList;
    for (const auto& list : _frames)
    {
        std::vector<engine::FiniteTimeAction*> steps;
        // A step leads from one frame to the next, so the loop starts at the second frame and a
        // kind with a single frame adds nothing to the spawn. The first frame's value is not part
        // of the action.
        for (size_t j = 1; j < list.size(); ++j)
        {
            // Frames 0, 10 and 25 at a unit time of 0.1 give steps of 1.0 and 1.5 seconds.
            const float duration = framesBetween(list[j - 1], list[j]) * _unitTime;
            if (engine::ActionInterval* action = list[j]->getAction(duration))
            {
                steps.push_back(action);
            }
        }
        if (!steps.empty())
        {
            if (engine::Sequence* sequence = engine::Sequence::create(steps))
            {
                spawnList.push_back(sequence);
            }
        }
    }
    // The run sequence wraps the old spawn, so it is dropped together with it. From here until the
    // next play, isDone returns true.
    if (_runSequence)
    {
        _runSequence->release();
        _runSequence = nullptr;
    }
    if (_spawn)
    {
        _spawn->release();
        _spawn = nullptr;
    }
    _spawn = spawnList.empty() ? nullptr : engine::Spawn::create(spawnList);
    if (_spawn)
    {
        // The node keeps the spawn across later calls to play, so it takes its own reference,
        // which the next build or the destructor gives back.
        _spawn->retain();
    }
    return _spawn;
}

// Wraps the stored spawn in a new sequence on every call and keeps that sequence, since stop and
// isDone need to refer to the action that was started. Does nothing until a target is bound and a
// spawn has been built.
void ActionNode::play()
{
    if (!_target || !_spawn)
    {
        return;
    }
    if (_runSequence)
    {
        _runSequence->release();
    }
    _runSequence = engine::Sequence::create(std::vector<engine::FiniteTimeAction*>{_spawn});
    if (_runSequence)
    {
        _runSequence->retain();
    }
    runOnTarget();
}

void ActionNode::runOnTarget()
{
    engine::Node* node = getTargetNode();
    if (node && _runSequence)
    {
        node->runAction(_runSequence);
    }
}

// Stops only the sequence from the latest play; the widget keeps the values it has reached.
void ActionNode::stop()
{
    engine::Node* node = getTargetNode();
    if (node && _runSequence)
    {
        node->stopAction(_runSequence);
    }
}

// A node that has not been played counts as done.
bool ActionNode::isDone()
{
    return _runSequence ? _runSequence->isDone() : true;
}

// Applies an action by hand instead of running it on the node: it starts the action on the target
// and updates it once to the given fraction, where 1 means the frame's full value. Nothing remains
// scheduled afterwards. Passing a previous frame matters only for rotation.
void ActionNode::easeToFrame(float duration, float percent, ActionFrame* previous, ActionFrame* frame)
{
    engine::ActionInterval* action = frame ? frame->getAction(duration, previous) : nullptr;
    engine::Node* node = getTargetNode();
    if (action && node)
    {
        action->startWithTarget(node);
        action->update(percent);
    }
}

// Poses the widget at a time in seconds, separately for each frame kind. A kind whose last frame
// lies before that time changes neither the widget nor the result. Otherwise the kind sets the
// result, overwriting that of earlier kinds: true on or between frames, false before the first
// one.
bool ActionNode::updateToTime(float time)
{
    bool result = false;
    for (const auto& list : _frames)
    {
        for (size_t j = 0; j < list.size(); ++j)
        {
            const float t = float(list[j]->getFrameIndex()) * _unitTime;
            if (t == time)
            {
                easeToFrame(1, 1, nullptr, list[j]);
                result = true;
                break;
            }
            if (t > time)
            {
                // Before the first frame the widget takes that frame's value, though the result is
                // false.
                if (j == 0)
                {
                    easeToFrame(1, 1, nullptr, list[0]);
                    result = false;
                    break;
                }
                const float d = framesBetween(list[j - 1], list[j]) * _unitTime;
                // Puts the widget exactly on the earlier frame first, because the partial step
                // below starts from whatever value the node has at that moment. Without it,
                // repeated calls would build on the pose left by the last one.
                easeToFrame(d, 1, nullptr, list[j - 1]);
                // A zero-length segment is complete at once rather than divided by zero.
                const float percent =
                    d > 0 ? (time - float(list[j - 1]->getFrameIndex()) * _unitTime) / d : 1.0f;
                // With frames 10 and 20, a unit time of 0.1 and a time of 1.25, d is 1.0 and
                // percent is (1.25 - 1.0) / 1.0 = 0.25, to which the easing is then applied.
                easeToFrame(d, percent, list[j - 1], list[j]);
                result = true;
                break;
            }
        }
    }
    return result;
}

// Looks only at the front of each list, which is the smallest index as long as the frames ascend.
// The flag lets the first non-empty list set the value whatever its index; a node without frames
// gives 0.
int ActionNode::getFirstFrameIndex() const
{
    bool any = false;
    int first = 0;
    for (const auto& list : _frames)
    {
        if (!list.empty() && (!any || list.front()->getFrameIndex() < first))
        {
            first = list.front()->getFrameIndex();
            any = true;
        }
    }
    return first;
}

// Mirrors getFirstFrameIndex with the back of each list. Move frames 5 to 20 and fade frames 0 to
// 30 give a first index of 0 and a last index of 30.
int ActionNode::getLastFrameIndex() const
{
    bool any = false;
    int last = 0;
    for (const auto& list : _frames)
    {
        if (!list.empty() && (!any || list.back()->getFrameIndex() > last))
        {
            last = list.back()->getFrameIndex();
            any = true;
        }
    }
    return last;
}

ActionObject::~ActionObject()
{
    for (ActionNode* node : _nodes)
    {
        node->release();
    }
}

// Passes the time on to the nodes, each of which rebuilds its spawn.
void ActionObject::setUnitTime(float time)
{
    _unitTime = time;
    for (ActionNode* node : _nodes)
    {
        node->setUnitTime(time);
    }
}

// Expects a node that is already loaded and bound, since setting the unit time builds its action.
// The retain keeps the autoreleased node alive in the list.
void ActionObject::addNode(ActionNode* node, int& largestSpan)
{
    node->setUnitTime(_unitTime);
    node->retain();
    _nodes.push_back(node);
    // The subtraction is done in double because two extreme int indices could overflow, and the
    // result is then limited to int's range. Spans are compared per node, so nodes covering 0 to
    // 10 and 20 to 30 give 10, not 30.
    largestSpan = std::max(largestSpan, engine::saturatingCast<int>(double(node->getLastFrameIndex()) -
                                                                    double(node->getFirstFrameIndex())));
}

void ActionObject::loadJson(const rapidjson::Value& action, engine::Ref* root)
{
    const JsonAccessor& json = *JsonAccessor::getInstance();
    _name = json.readString(action, "name", "");
    _loop = json.readBool(action, "loop", false);
    // Set before the nodes are read, as addNode hands the value on. A missing unittime reads as 0
    // here, while the compact form keeps the default of 0.1.
    setUnitTime(json.readFloat(action, "unittime", 0));
    int largestSpan = 0;
    const int count = json.readArraySize(action, "actionnodelist", 0);
    for (int i = 0; i < count; ++i)
    {
        auto* node = new (std::nothrow) ActionNode();
        if (!node)
        {
            break;
        }
        node->autorelease();
        node->loadJson(json.arrayElement(action, "actionnodelist", i), root);
        addNode(node, largestSpan);
    }
    // A largest span of 30 frames at a unit time of 0.1 gives 3 seconds.
    _totalTime = float(largestSpan) * _unitTime;
}

// Only remembers the node list while going through the keys and reads it afterwards, so unittime
// may come after it in the data and each new node is still built once, with the final value. The
// loop flag is on only for the number 1.
void ActionObject::loadCompact(const CompactJsonLoader* loader, const CompactJsonNode* action,
                               engine::Ref* root)
{
    const CompactJsonNode* nodes = nullptr;
    for (int i = 0; i < action->childCount(); ++i)
    {
        const CompactJsonNode* child = action->child(loader, i);
        const char* key = child->keyText(loader);
        if (!std::strcmp(key, "name"))
            _name = child->valueText(loader);
        else if (!std::strcmp(key, "loop"))
            _loop = textToInt(child->valueText(loader)) == 1;
        else if (!std::strcmp(key, "unittime"))
            setUnitTime(textToFloat(child->valueText(loader)));
        else if (!std::strcmp(key, "actionnodelist"))
            nodes = child;
    }
    int largestSpan = 0;
    for (int i = 0; nodes && i < nodes->childCount(); ++i)
    {
        auto* node = new (std::nothrow) ActionNode();
        if (!node)
        {
            // Nodes loaded before a failed allocation are kept, and the total time is worked out
            // from them.
            break;
        }
        node->autorelease();
        node->loadCompact(loader, nodes->child(loader, i), root);
        addNode(node, largestSpan);
    }
    _totalTime = float(largestSpan) * _unitTime;
}

ActionManagerEx::ActionManagerEx()
{
    _actions.max_load_factor(1.0f);
}

ActionManagerEx::~ActionManagerEx()
{
    for (auto& entry : _actions)
    {
        for (ActionObject* action : entry.second)
        {
            action->release();
        }
    }
}

// Created on first use and held for the rest of the program, as nothing here deletes it.
ActionManagerEx* ActionManagerEx::getInstance()
{
    static ActionManagerEx* instance = new (std::nothrow) ActionManagerEx();
    return instance;
}

// Takes over the references held in the vector. The key is the part after the last slash, so
// "ui/menu/Main.json" becomes "Main.json", and files of the same name in different folders share
// one entry.
void ActionManagerEx::store(const char* fileName, std::vector<ActionObject*>&& actions)
{
    std::string key = fileName ? fileName : "";
    const size_t slash = key.rfind('/');
    if (slash != std::string::npos)
    {
        key = key.substr(slash + 1);
    }
    auto& slot = _actions[key];
    // Loading a file again replaces its actions, so the old ones must be released before the slot
    // is overwritten.
    for (ActionObject* old : slot)
    {
        old->release();
    }
    slot = std::move(actions);
}

void ActionManagerEx::loadJsonActions(const char* fileName, const rapidjson::Value& animation,
                                      engine::Ref* root)
{
    const JsonAccessor& json = *JsonAccessor::getInstance();
    std::vector<ActionObject*> actions;
    const int count = json.readArraySize(animation, "actionlist", 0);
    for (int i = 0; i < count; ++i)
    {
        auto* action = new (std::nothrow) ActionObject();
        if (!action)
        {
            break;
        }
        action->loadJson(json.arrayElement(animation, "actionlist", i), root);
        // Unlike the nodes, an action is not autoreleased: its initial reference passes to the
        // vector and then to the map, and store or the destructor releases it.
        actions.push_back(action);
    }
    store(fileName, std::move(actions));
}

// A null animation or a missing action list still stores an empty vector, which replaces whatever
// was held under that name.
void ActionManagerEx::loadCompactActions(const char* fileName, engine::Ref* root,
                                         const CompactJsonLoader* loader, const CompactJsonNode* animation)
{
    std::vector<ActionObject*> actions;
    const CompactJsonNode* list = animation ? animation->findChild(loader, "actionlist") : nullptr;
    for (int i = 0; list && i < list->childCount(); ++i)
    {
        auto* action = new (std::nothrow) ActionObject();
        if (!action)
        {
            break;
        }
        action->loadCompact(loader, list->child(loader, i), root);
        actions.push_back(action);
    }
    store(fileName, std::move(actions));
}

// Compares the name as given, so a path with folders does not match. A file read without actions
// yields a pointer to an empty vector, not null. Loading the same file again changes the vector
// behind the pointer and releases the actions it held.
const std::vector<ActionObject*>* ActionManagerEx::getActions(const std::string& fileName) const
{
    auto it = _actions.find(fileName);
    return it == _actions.end() ? nullptr : &it->second;
}

} // namespace studio
