/*
 * Plays keyframe sequences on the nodes of a loaded layout. For each node it holds the sequences'
 * keyframes, base values and base objects; starting a sequence stops running actions, puts
 * properties at their first keyframe or base value and runs a chain of eased actions for the
 * animated ones. Delays on the root node time the callback and sound channels and a completion
 * call, which may start a chained sequence and then tells the delegate and the callback target.
 * The root must be set before a sequence is run and before nodes are listed.
 */
#include "engine/layoutreader/LBAnimationManager.h"

#include <memory>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/layoutreader/LBActions.h"
#include "engine/layoutreader/LBAnimationManagerDelegate.h"
#include "engine/layoutreader/LBKeyframe.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/LBSelectorResolver.h"
#include "engine/layoutreader/LBSequence.h"
#include "engine/layoutreader/LBSequenceProperty.h"
#include "engine/layoutreader/LBTypes.h"
#include "engine/layoutreader/NodeLoader.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace layoutreader
{

namespace
{

// Waits out the gap since the previous keyframe so that the next action starts at its keyframe's time.
void appendDelaySinceLast(std::vector<engine::FiniteTimeAction*>& actions, float& lastKeyframeTime,
                          float keyframeTime)
{
    // Keyframes at 1.0, 1.5 and 1.5 give delays of 1.0 and 0.5 and none for the third, which
    // follows the second directly. The last time is updated even when no delay is added.
    const float timeSinceLast = keyframeTime - lastKeyframeTime;
    lastKeyframeTime = keyframeTime;
    if (timeSinceLast > 0.0f)
    {
        actions.push_back(engine::DelayTime::create(timeSinceLast));
    }
}

// Re-keys one node's entry to another node, replacing what that node had; false when there was none.
template <typename NodeMap>
bool moveNodeEntry(NodeMap& map, engine::Node* fromNode, engine::Node* toNode)
{
    auto found = map.find(fromNode);
    if (found == map.end())
    {
        return false;
    }
    auto copy = found->second;
    map.erase(found);
    map[toNode] = std::move(copy);
    return true;
}

// Element i of a vector value; null when the value is not a vector or too short (a corrupt document may
// give a "position" keyframe any value form).
const engine::Value& element(const engine::Value& value, size_t i)
{
    if (value.getType() != engine::Value::Type::VECTOR)
    {
        return engine::Value::Null;
    }
    const engine::ValueVector& vector = value.asValueVector();
    return i < vector.size() ? vector[i] : engine::Value::Null;
}

// The map counterpart of element: a value that is not a map, or lacks the key, gives Null. The
// result may refer into the passed value and must not outlive it.
const engine::Value& entry(const engine::Value& value, const char* key)
{
    if (value.getType() != engine::Value::Type::MAP)
    {
        return engine::Value::Null;
    }
    const engine::ValueMap& map = value.asValueMap();
    auto it = map.find(key);
    return it != map.end() ? it->second : engine::Value::Null;
}

engine::Color3B colorOf(const engine::Value& value)
{
    return engine::Color3B(entry(value, "r").asByte(), entry(value, "g").asByte(),
                           entry(value, "b").asByte());
}

} // namespace

LBAnimationManager::LBAnimationManager()
{
    init();
}

LBAnimationManager::~LBAnimationManager()
{
    // The completion action on the root captures a plain `this`, so it has to be stopped before
    // the manager goes away.
    if (_rootNode != nullptr)
    {
        _rootNode->stopAllActions();
    }
    // Both lists must be released while _rootNode is still set: the root was listed without a
    // retain, and releaseListedNodes recognises it by comparing with that pointer. With _rootNode
    // already null, a listed root would be released once too often.
    releaseListedNodes(_documentOutletNodes);
    releaseListedNodes(_documentCallbackNodes);
    _rootNode = nullptr;
    setDelegate(nullptr);
    for (LBSequence* sequence : _sequences)
    {
        sequence->release();
    }
    if (_animationCompleteCallbackTarget != nullptr)
    {
        _animationCompleteCallbackTarget->release();
    }
}

bool LBAnimationManager::init()
{
    _animationCompleteCallbackTarget = nullptr;
    _animationCompleteCallback = nullptr;
    return true;
}

void LBAnimationManager::addSequence(LBSequence* sequence)
{
    if (sequence != nullptr)
    {
        sequence->retain();
        _sequences.push_back(sequence);
    }
}

const engine::Size& LBAnimationManager::getContainerSize(engine::Node* node) const
{
    return node != nullptr ? node->getContentSize() : _rootContainerSize;
}

void LBAnimationManager::trackNode(engine::Node* node)
{
    // One holder per node is enough however many maps name it. The root is left out, so this map
    // does not keep it alive.
    if (node != nullptr && node != _rootNode && _retainedNodes.find(node) == _retainedNodes.end())
    {
        _retainedNodes.emplace(node, LBRetained<engine::Node>(node));
    }
}

void LBAnimationManager::untrackNodeIfUnused(engine::Node* node)
{
    // The node stays held until none of the three maps has it. The erase may drop the last
    // reference, so the node must not be used after this call unless someone else holds it.
    if (_nodeSequences.count(node) == 0 && _baseValues.count(node) == 0 && _objects.count(node) == 0)
    {
        _retainedNodes.erase(node);
    }
}

void LBAnimationManager::addNode(engine::Node* node, const LBSequencePropertyMaps& seqs)
{
    if (node == nullptr)
    {
        return;
    }
    auto it = _nodeSequences.find(node);
    if (it != _nodeSequences.end() && &it->second == &seqs)
    {
        return;
    }
    trackNode(node);
    // Replaces all sequences stored for the node; it does not merge them.
    _nodeSequences[node] = seqs;
}

void LBAnimationManager::setBaseValue(const engine::Value& value, engine::Node* node,
                                      const std::string& propName)
{
    if (node == nullptr)
    {
        return;
    }
    trackNode(node);
    // The base value is what the property returns to in a sequence that does not animate it. For
    // position and scale its third element also gives the type by which keyframe values are read,
    // so it has to be stored before getAction or setAnimatedProperty needs it.
    _baseValues[node][propName] = value;
}

void LBAnimationManager::setObject(engine::Ref* object, engine::Node* node, const std::string& propName)
{
    if (node == nullptr)
    {
        return;
    }
    trackNode(node);
    _objects[node][propName] = LBRetained<engine::Ref>(object);
}

engine::Ref* LBAnimationManager::getObject(engine::Node* node, const std::string& propName) const
{
    auto it = _objects.find(node);
    if (it == _objects.end())
    {
        return nullptr;
    }
    auto found = it->second.find(propName);
    return found != it->second.end() ? found->second.get() : nullptr;
}

// The pointer leads into the map: setBaseValue for the same property changes what it shows, and
// moving the node's entry ends its life. Null means that no base value is stored.
const engine::Value* LBAnimationManager::getBaseValue(engine::Node* node, const std::string& propName) const
{
    auto it = _baseValues.find(node);
    if (it == _baseValues.end())
    {
        return nullptr;
    }
    auto found = it->second.find(propName);
    return found != it->second.end() ? &found->second : nullptr;
}

void LBAnimationManager::moveAnimationsFromNode(engine::Node* fromNode, engine::Node* toNode)
{
    if (fromNode == nullptr || toNode == nullptr || fromNode == toNode)
    {
        return;
    }
    bool moved = moveNodeEntry(_baseValues, fromNode, toNode);
    // The call stands to the left of || on purpose: the other way round, a successful first move
    // would skip the remaining ones through short-circuiting.
    moved = moveNodeEntry(_objects, fromNode, toNode) || moved;
    moved = moveNodeEntry(_nodeSequences, fromNode, toNode) || moved;
    if (moved)
    {
        trackNode(toNode);
        untrackNodeIfUnused(fromNode);
    }
}

void LBAnimationManager::setDelegate(LBAnimationManagerDelegate* delegate)
{
    auto* oldRef = dynamic_cast<engine::Ref*>(_delegate);
    auto* newRef = dynamic_cast<engine::Ref*>(delegate);
    // The new delegate is retained before the old one is released, so setting the same object
    // again cannot destroy it: a count of 1 goes to 2 and back to 1. A delegate that is not a Ref
    // is not kept alive here and must be unset before it dies.
    if (newRef != nullptr)
    {
        newRef->retain();
    }
    if (oldRef != nullptr)
    {
        oldRef->release();
    }
    _delegate = delegate;
}

void LBAnimationManager::setAnimationCompletedCallback(engine::Ref* target, SEL_CompletedCallback callback)
{
    if (target != nullptr)
    {
        target->retain();
    }
    if (_animationCompleteCallbackTarget != nullptr)
    {
        _animationCompleteCallbackTarget->release();
    }
    _animationCompleteCallbackTarget = target;
    _animationCompleteCallback = callback;
}

LBSequence* LBAnimationManager::getSequence(int sequenceId) const
{
    for (LBSequence* sequence : _sequences)
    {
        if (sequence->getSequenceId() == sequenceId)
        {
            return sequence;
        }
    }
    return nullptr;
}

int LBAnimationManager::getSequenceId(const char* name) const
{
    const std::string wanted = name != nullptr ? name : "";
    for (LBSequence* sequence : _sequences)
    {
        if (wanted == sequence->getName())
        {
            return sequence->getSequenceId();
        }
    }
    // sequenceCompleted reads the same -1 as "no sequence is chained".
    return -1;
}

const char* LBAnimationManager::getRunningSequenceName() const
{
    return _runningSequence != nullptr ? _runningSequence->getName() : nullptr;
}

void LBAnimationManager::runAnimationsForSequenceNamed(const char* name, float tweenDuration)
{
    // An unknown name goes on as -1: running actions are still stopped and the nodes still get
    // their base values before the missing id is logged.
    runAnimationsForSequenceId(getSequenceId(name), tweenDuration);
}

void LBAnimationManager::runAnimationsForSequenceId(int sequenceId, float tweenDuration)
{
    if (_rootNode == nullptr)
    {
        return;
    }
    // Kept alive while the steps below run: stopping actions can release the last holder of a node.
    LBRetained<engine::Ref> self(this);
    // This also stops the completion, callback and sound actions of the former sequence, which run
    // on the root, so an interrupted sequence does not go on to report its completion.
    _rootNode->stopAllActions();

    // The walk below may run game code (through setters) that must not change the maps under it.
    std::vector<engine::Node*> nodes;
    nodes.reserve(_nodeSequences.size());
    for (auto& pair : _nodeSequences)
    {
        nodes.push_back(pair.first);
    }
    std::vector<std::string> seqNodePropNames;
    for (engine::Node* node : nodes)
    {
        // Looked up again for each node because code run for an earlier node may have removed this
        // one. The pointer is only compared here, not followed, so the lookup works even if the
        // node is gone.
        auto nodeIt = _nodeSequences.find(node);
        if (nodeIt == _nodeSequences.end())
        {
            continue;
        }
        node->stopAllActions();
        seqNodePropNames.clear();
        LBPropertyMap props;
        auto seqIt = nodeIt->second.find(sequenceId);
        if (seqIt != nodeIt->second.end())
        {
            // A copy, so that the loop below does not depend on the stored map. With no entry for
            // this sequence it stays empty, and the node gets only base values and objects.
            props = seqIt->second;
        }
        for (auto& prop : props)
        {
            seqNodePropNames.push_back(prop.first);
            // Two steps: the first brings the property to its starting value, the second adds the
            // movement from there, delayed by the same tween time so that it does not begin before
            // the tween has ended.
            setFirstFrame(node, prop.second.get(), tweenDuration);
            runKeyframeActions(node, prop.second.get(), tweenDuration);
        }
        auto isAnimated = [&seqNodePropNames](const std::string& name)
        {
            for (const std::string& animated : seqNodePropNames)
            {
                if (animated == name)
                {
                    return true;
                }
            }
            return false;
        };
        // Properties this sequence does not animate go back to their base value; otherwise they
        // would stay where the former sequence left them. If one sequence fades opacity to 0 and
        // the next has no opacity entry, the next one restores the base opacity.
        auto values = _baseValues.find(node);
        if (values != _baseValues.end())
        {
            const auto copy = values->second;
            for (const auto& value : copy)
            {
                if (!isAnimated(value.first))
                {
                    setAnimatedProperty(value.first, node, value.second, nullptr, tweenDuration);
                }
            }
        }
        auto objects = _objects.find(node);
        if (objects != _objects.end())
        {
            const auto copy = objects->second;
            for (const auto& object : copy)
            {
                if (!isAnimated(object.first))
                {
                    setAnimatedProperty(object.first, node, engine::Value::Null, object.second.get(),
                                        tweenDuration);
                }
            }
        }
    }

    LBSequence* sequence = getSequence(sequenceId);
    if (sequence == nullptr)
    {
        // An id no sequence has: the properties are set, but there is nothing to complete.
        engine::log("LBReader: no sequence with id %d", sequenceId);
        _runningSequence = nullptr;
        return;
    }
    // The tween comes on top of the sequence's own time: a duration of 2 with a tween of 0.5
    // completes after 2.5.
    auto* completion = engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(sequence->getDuration() + tweenDuration),
        engine::CallFunc::create([this]() { sequenceCompleted(); }));
    _rootNode->runAction(completion);

    if (sequence->getCallbackChannel() != nullptr)
    {
        engine::Action* action = actionForCallbackChannel(sequence->getCallbackChannel());
        if (action != nullptr)
        {
            _rootNode->runAction(action);
        }
    }
    if (sequence->getSoundChannel() != nullptr)
    {
        engine::Action* action = actionForSoundChannel(sequence->getSoundChannel());
        if (action != nullptr)
        {
            _rootNode->runAction(action);
        }
    }
    _runningSequence = sequence;
}

// Brings a property to where the sequence starts it: the first keyframe, or the base value and
// object if there are no keyframes. With a tween the property moves there over that time instead
// of jumping.
void LBAnimationManager::setFirstFrame(engine::Node* node, LBSequenceProperty* seqProp, float tweenDuration)
{
    const std::vector<LBKeyframe*>& keyframes = seqProp->getKeyframes();
    if (!keyframes.empty())
    {
        LBKeyframe* first = keyframes.front();
        setAnimatedProperty(seqProp->getName(), node, first->getValue(), first->getObject(), tweenDuration);
        return;
    }
    const engine::Value* base = getBaseValue(node, seqProp->getName());
    setAnimatedProperty(seqProp->getName(), node, base != nullptr ? *base : engine::Value::Null,
                        getObject(node, seqProp->getName()), tweenDuration);
}

void LBAnimationManager::runKeyframeActions(engine::Node* node, LBSequenceProperty* seqProp,
                                            float tweenDuration)
{
    const std::vector<LBKeyframe*>& keyframes = seqProp->getKeyframes();
    // With a single keyframe setFirstFrame has already done all the work.
    if (keyframes.size() < 2)
    {
        return;
    }
    std::vector<engine::FiniteTimeAction*> actions;
    actions.reserve(keyframes.size());
    // Keyframes at 0.5, 1.0 and 2.0 with a tween of 0.25 give a delay of 0.75 and then segments of
    // 0.5 and 1.0, so the last value is reached at 2.25.
    const float firstDelay = keyframes.front()->getTime() + tweenDuration;
    if (firstDelay > 0.0f)
    {
        actions.push_back(engine::DelayTime::create(firstDelay));
    }
    const std::string name = seqProp->getName();
    for (size_t i = 0; i + 1 < keyframes.size(); ++i)
    {
        LBKeyframe* k0 = keyframes[i];
        LBKeyframe* k1 = keyframes[i + 1];
        engine::ActionInterval* action = getAction(k0, k1, name, node);
        if (action != nullptr)
        {
            // A segment moves to the value of k1 but takes its easing from k0, the keyframe it
            // leaves; the easing of the last keyframe is not used.
            action = getEaseAction(action, k0->getEasingType(), k0->getEasingOpt());
            actions.push_back(action);
        }
    }
    engine::Sequence* sequence = engine::Sequence::create(actions);
    if (sequence != nullptr)
    {
        node->runAction(sequence);
    }
}

// Builds the action that brings a property to keyframe1's value. Only the time of keyframe0 is
// used, and null counts as time 0, which lets setAnimatedProperty use this for a tween. An unknown
// property is logged and gives null.
engine::ActionInterval* LBAnimationManager::getAction(LBKeyframe* keyframe0, LBKeyframe* keyframe1,
                                                      const std::string& propName, engine::Node* node)
{
    if (keyframe1 == nullptr || node == nullptr)
    {
        return nullptr;
    }
    float duration = keyframe1->getTime() - (keyframe0 != nullptr ? keyframe0->getTime() : 0.0f);
    // A corrupt document may store keyframes out of time order; run such a segment at once.
    if (!(duration >= 0.0f))
    {
        // The negated test sends a NaN duration here as well.
        duration = 0.0f;
    }
    const engine::Value& value = keyframe1->getValue();

    if (propName == "rotationX")
    {
        return LBRotateXTo::create(duration, value.asFloat());
    }
    if (propName == "rotationY")
    {
        return LBRotateYTo::create(duration, value.asFloat());
    }
    if (propName == "rotation")
    {
        return LBRotateTo::create(duration, value.asFloat());
    }
    if (propName == "opacity")
    {
        return engine::FadeTo::create(duration, value.asByte());
    }
    if (propName == "color")
    {
        const engine::Color3B color = colorOf(value);
        return engine::TintTo::create(duration, color.r, color.g, color.b);
    }
    if (propName == "visible")
    {
        // The casts give both branches one common type. The change follows the delay, so it
        // happens at keyframe1's time and not at the start of the segment.
        engine::FiniteTimeAction* change =
            value.asBool() ? static_cast<engine::FiniteTimeAction*>(engine::Show::create())
                           : static_cast<engine::FiniteTimeAction*>(engine::Hide::create());
        return engine::Sequence::createWithTwoActions(engine::DelayTime::create(duration), change);
    }
    if (propName == "displayFrame")
    {
        // A frame cannot be interpolated, so it changes when the segment ends. If the object is
        // not a sprite frame, null is passed and the sprite keeps the frame it has.
        return engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(duration),
            LBSetSpriteFrame::create(dynamic_cast<engine::SpriteFrame*>(keyframe1->getObject())));
    }
    if (propName == "position")
    {
        // The keyframe supplies x and y only; how they are measured comes from the base value's
        // third element, or is type 0 without a base. A node without a parent is measured against
        // the root container.
        const engine::Value* base = getBaseValue(node, propName);
        const int type = base != nullptr ? element(*base, 2).asInt() : 0;
        engine::Node* parent = node->getParent();
        const engine::Size& container = parent != nullptr ? parent->getContentSize() : _rootContainerSize;
        const engine::Vec2 position = NodeLoader::getAbsolutePosition(
            engine::Vec2(element(value, 0).asFloat(), element(value, 1).asFloat()), type, container,
            propName.c_str());
        return engine::MoveTo::create(duration, position);
    }
    if (propName == "scale")
    {
        const engine::Value* base = getBaseValue(node, propName);
        float x = element(value, 0).asFloat();
        float y = element(value, 1).asFloat();
        // The base value's type decides for all keyframes: with a resolution scale of 2, a
        // keyframe of 1.5 becomes 3 for this type and stays 1.5 for others.
        if (base != nullptr && element(*base, 2).asInt() == static_cast<int>(ScaleType::MULTIPLY_RESOLUTION))
        {
            x *= LBReader::getResolutionScale();
            y *= LBReader::getResolutionScale();
        }
        return engine::ScaleTo::create(duration, x, y);
    }
    if (propName == "skew")
    {
        return engine::SkewTo::create(duration, element(value, 0).asFloat(), element(value, 1).asFloat());
    }
    engine::log("LBReader: Failed to create animation for property: %s", propName.c_str());
    return nullptr;
}

engine::ActionInterval* LBAnimationManager::getEaseAction(engine::ActionInterval* action, int easingType,
                                                          float easingOpt)
{
    // The sequences getAction returns are the delay-then-change pairs for visibility and frames.
    // Easing could shift the moment of the change; an instant ease would make it at once rather
    // than at the keyframe's time.
    if (action == nullptr || dynamic_cast<engine::Sequence*>(action) != nullptr)
    {
        return action;
    }
    switch (static_cast<EasingType>(easingType))
    {
    case EasingType::INSTANT:
        return LBEaseInstant::create(action);
    case EasingType::LINEAR:
        return action;
    case EasingType::CUBIC_IN:
        return engine::EaseIn::create(action, easingOpt);
    case EasingType::CUBIC_OUT:
        return engine::EaseOut::create(action, easingOpt);
    case EasingType::CUBIC_INOUT:
        return engine::EaseInOut::create(action, easingOpt);
    case EasingType::ELASTIC_IN:
        return engine::EaseElasticIn::create(action, easingOpt);
    case EasingType::ELASTIC_OUT:
        return engine::EaseElasticOut::create(action, easingOpt);
    case EasingType::ELASTIC_INOUT:
        return engine::EaseElasticInOut::create(action, easingOpt);
    case EasingType::BOUNCE_IN:
        return engine::EaseBounceIn::create(action);
    case EasingType::BOUNCE_OUT:
        return engine::EaseBounceOut::create(action);
    case EasingType::BOUNCE_INOUT:
        return engine::EaseBounceInOut::create(action);
    case EasingType::BACK_IN:
        return engine::EaseBackIn::create(action);
    case EasingType::BACK_OUT:
        return engine::EaseBackOut::create(action);
    case EasingType::BACK_INOUT:
        return engine::EaseBackInOut::create(action);
    }
    // The switch has no default label, so unknown numbers end up here and the segment plays
    // without easing.
    engine::log("LBReader: Unkown easing type %d", easingType);
    return action;
}

void LBAnimationManager::setAnimatedProperty(const std::string& propName, engine::Node* node,
                                             const engine::Value& value, engine::Ref* object,
                                             float tweenDuration)
{
    if (node == nullptr)
    {
        return;
    }
    // A tween is treated as one segment ending at tweenDuration. The temporary keyframe carries
    // the target value into getAction and is left to the autorelease pool. The return matters:
    // going on would set the final value at once.
    if (tweenDuration > 0.0f)
    {
        auto* keyframe = new LBKeyframe();
        keyframe->autorelease();
        keyframe->setObject(object);
        keyframe->setValue(value);
        keyframe->setTime(tweenDuration);
        keyframe->setEasingType(static_cast<int>(EasingType::LINEAR));
        engine::ActionInterval* tween = getAction(nullptr, keyframe, propName, node);
        if (tween != nullptr)
        {
            node->runAction(tween);
        }
        return;
    }

    if (propName == "position")
    {
        const engine::Value* base = getBaseValue(node, propName);
        const int type = base != nullptr ? element(*base, 2).asInt() : 0;
        engine::Node* parent = node->getParent();
        const engine::Size& container = parent != nullptr ? parent->getContentSize() : _rootContainerSize;
        node->setPosition(NodeLoader::getAbsolutePosition(
            engine::Vec2(element(value, 0).asFloat(), element(value, 1).asFloat()), type, container,
            propName.c_str()));
    }
    else if (propName == "scale")
    {
        const engine::Value* base = getBaseValue(node, propName);
        const int type = base != nullptr ? element(*base, 2).asInt() : 0;
        NodeLoader::setRelativeScale(node, element(value, 0).asFloat(), element(value, 1).asFloat(), type,
                                     propName.c_str());
    }
    else if (propName == "skew")
    {
        node->setSkewX(element(value, 0).asFloat());
        node->setSkewY(element(value, 1).asFloat());
    }
    else if (propName == "rotation")
    {
        node->setRotation(value.asFloat());
    }
    else if (propName == "rotationX")
    {
        node->setRotationSkewX(value.asFloat());
    }
    else if (propName == "rotationY")
    {
        node->setRotationSkewY(value.asFloat());
    }
    else if (propName == "opacity")
    {
        node->setOpacity(value.asByte());
    }
    else if (propName == "displayFrame")
    {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        auto* frame = dynamic_cast<engine::SpriteFrame*>(object);
        if (sprite != nullptr && frame != nullptr)
        {
            sprite->setSpriteFrame(frame);
        }
    }
    else if (propName == "color")
    {
        node->setColor(colorOf(value));
    }
    else if (propName == "visible")
    {
        node->setVisible(value.asBool());
    }
    else
    {
        engine::log("unsupported property name is %s", propName.c_str());
    }
}

engine::Sequence* LBAnimationManager::actionForCallbackChannel(LBSequenceProperty* channel)
{
    if (channel == nullptr)
    {
        return nullptr;
    }
    std::vector<engine::FiniteTimeAction*> actions;
    float lastKeyframeTime = 0.0f;
    for (LBKeyframe* keyframe : channel->getKeyframes())
    {
        // The delay is added before any of the skips below, so a keyframe that calls nothing still
        // takes its time and later callbacks stay on schedule.
        appendDelaySinceLast(actions, lastKeyframeTime, keyframe->getTime());
        const std::string selectorName = element(keyframe->getValue(), 0).asString();
        const int targetType = element(keyframe->getValue(), 1).asInt();

        if (_scriptControlled)
        {
            // The key is the target type, a colon and the name: type 1 with "fire" looks for
            // "1:fire", and setCallFunc must have been given the same text.
            const std::string callbackName = std::to_string(targetType) + ":" + selectorName;
            auto it = _keyframeCallFuncs.find(callbackName);
            if (it != _keyframeCallFuncs.end() && it->second)
            {
                actions.push_back(it->second->clone());
            }
            continue;
        }

        engine::Ref* target = nullptr;
        if (targetType == static_cast<int>(TargetType::DOCUMENT_ROOT))
        {
            target = _rootNode;
        }
        else if (targetType == static_cast<int>(TargetType::OWNER))
        {
            target = _owner;
        }
        if (target == nullptr || selectorName.empty())
        {
            continue;
        }
        auto* resolver = dynamic_cast<LBSelectorResolver*>(target);
        if (resolver == nullptr)
        {
            continue;
        }
        SEL_CallFuncN selector = resolver->onResolveLBCallFuncSelector(target, selectorName.c_str());
        if (selector == nullptr)
        {
            continue;
        }
        // The target stays alive for as long as any copy of the function exists.
        target->retain();
        // Takes over the retain above without adding another; copies of the lambda share this
        // pointer, so the deleter runs once, after the last of them is gone.
        std::shared_ptr<engine::Ref> held(target, [](engine::Ref* ref) { ref->release(); });
        actions.push_back(engine::CallFuncN::create([held, selector](engine::Node* node)
                                                    { (held.get()->*selector)(node); }));
    }
    return actions.empty() ? nullptr : engine::Sequence::create(actions);
}

engine::Sequence* LBAnimationManager::actionForSoundChannel(LBSequenceProperty* channel)
{
    if (channel == nullptr)
    {
        return nullptr;
    }
    std::vector<engine::FiniteTimeAction*> actions;
    float lastKeyframeTime = 0.0f;
    for (LBKeyframe* keyframe : channel->getKeyframes())
    {
        appendDelaySinceLast(actions, lastKeyframeTime, keyframe->getTime());
        const engine::Value& value = keyframe->getValue();
        const std::string file = element(value, 0).asString();
        // A refused name costs only its own sound; the delay is already in the chain.
        if (!LBReader::isSafeFileName(file))
        {
            continue;
        }
        actions.push_back(LBSoundEffect::create(file,
                                                engine::Value(element(value, 1).asString()).asFloat(),
                                                engine::Value(element(value, 2).asString()).asFloat(),
                                                engine::Value(element(value, 3).asString()).asFloat()));
    }
    return actions.empty() ? nullptr : engine::Sequence::create(actions);
}

void LBAnimationManager::sequenceCompleted()
{
    // The delegate or the callback below may release the manager; this holder keeps it valid until
    // the function ends.
    LBRetained<engine::Ref> self(this);
    if (_runningSequence == nullptr)
    {
        return;
    }
    // Name and chained id are read, and the running sequence cleared, before anything else runs:
    // starting the chained sequence sets _runningSequence anew, and clearing it later would wipe
    // that.
    const std::string runningSequenceName = _runningSequence->getName();
    const int nextSeqId = _runningSequence->getChainedSequenceId();
    _runningSequence = nullptr;

    if (_lastCompletedSequenceName != runningSequenceName)
    {
        _lastCompletedSequenceName = runningSequenceName;
    }
    if (nextSeqId != -1)
    {
        // The chained sequence starts before the delegate is told, so when A chains to B the
        // delegate hears "A" while getRunningSequenceName already gives "B".
        runAnimationsForSequenceId(nextSeqId, 0.0f);
    }
    if (_delegate != nullptr)
    {
        _delegate->animationSequenceCompleted(runningSequenceName.c_str());
    }
    if (_animationCompleteCallbackTarget != nullptr && _animationCompleteCallback != nullptr)
    {
        (_animationCompleteCallbackTarget->*_animationCompleteCallback)();
    }
}

void LBAnimationManager::holdListedNode(std::vector<engine::Node*>& list, engine::Node* node)
{
    // The root is listed without a retain, and releaseListedNodes makes the same test, so
    // _rootNode must be the same node at both times or the counts no longer match. Null is listed
    // too, so each call takes one place in the list.
    if (node != nullptr && node != _rootNode)
    {
        node->retain();
    }
    list.push_back(node);
}

void LBAnimationManager::releaseListedNodes(std::vector<engine::Node*>& list)
{
    for (engine::Node* node : list)
    {
        if (node != nullptr && node != _rootNode)
        {
            node->release();
        }
    }
    // Emptied so that a second call cannot release the nodes again.
    list.clear();
}

void LBAnimationManager::addDocumentCallbackNode(engine::Node* node)
{
    holdListedNode(_documentCallbackNodes, node);
}

void LBAnimationManager::addDocumentCallbackName(const std::string& name)
{
    _documentCallbackNames.emplace_back(name);
}

void LBAnimationManager::addDocumentCallbackControlEvents(int controlEvents)
{
    _documentCallbackControlEvents.emplace_back(controlEvents);
}

void LBAnimationManager::addDocumentOutletNode(engine::Node* node)
{
    holdListedNode(_documentOutletNodes, node);
}

void LBAnimationManager::addDocumentOutletName(const std::string& name)
{
    _documentOutletNames.emplace_back(name);
}

// A function set under a name already in use replaces the earlier one. actionForCallbackChannel
// looks these names up only when _scriptControlled is set.
void LBAnimationManager::setCallFunc(engine::CallFunc* callFunc, const std::string& callbackName)
{
    _keyframeCallFuncs[callbackName] = LBRetained<engine::CallFunc>(callFunc);
}

} // namespace layoutreader
