#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/layoutreader/LBRetained.h"
#include "engine/math/Geometry.h"

namespace engine
{
class ActionInterval;
class Node;
class Sequence;
} // namespace engine

namespace layoutreader
{

class LBAnimationManagerDelegate;
class LBKeyframe;
class LBSequence;
class LBSequenceProperty;

// Property name to animated property, in name order.
using LBPropertyMap = std::map<std::string, LBRetained<LBSequenceProperty>>;
// Sequence id to the properties a node animates in it.
using LBSequencePropertyMaps = std::unordered_map<int, LBPropertyMap>;

// The timelines of one layout document, played on its node tree by turning keyframes into actions. The
// reader and the node loaders fill it; afterwards it is the document root's user object.
//
// Animated nodes other than the root are retained here, so a node the game takes out of the tree cannot
// leave the manager holding a dangling key; the root owns the manager and is not retained by it.
class LBAnimationManager : public engine::Ref
{
public:
    using SEL_CompletedCallback = void (engine::Ref::*)();

    LBAnimationManager();
    ~LBAnimationManager() override;

    virtual bool init();

    // Filling
    const std::vector<LBSequence*>& getSequences() const { return _sequences; }
    // Retains the sequence.
    void addSequence(LBSequence* sequence);
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }
    engine::Node* getRootNode() const { return _rootNode; }
    void setRootNode(engine::Node* node) { _rootNode = node; }
    const engine::Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const engine::Size& size) { _rootContainerSize = size; }
    // The node's content size, or the root container size for no node.
    const engine::Size& getContainerSize(engine::Node* node) const;

    void addNode(engine::Node* node, const LBSequencePropertyMaps& seqs);
    void setBaseValue(const engine::Value& value, engine::Node* node, const std::string& propName);
    // Retains the object.
    void setObject(engine::Ref* object, engine::Node* node, const std::string& propName);
    engine::Ref* getObject(engine::Node* node, const std::string& propName) const;
    // Null when there is none.
    const engine::Value* getBaseValue(engine::Node* node, const std::string& propName) const;
    void moveAnimationsFromNode(engine::Node* fromNode, engine::Node* toNode);

    LBAnimationManagerDelegate* getDelegate() const { return _delegate; }
    void setDelegate(LBAnimationManagerDelegate* delegate);

    // Called when a sequence completes, after the delegate; the target is retained.
    void setAnimationCompletedCallback(engine::Ref* target, SEL_CompletedCallback callback);

    // Playing
    void runAnimationsForSequenceId(int sequenceId, float tweenDuration);
    void runAnimationsForSequenceNamed(const char* name, float tweenDuration = 0.0f);
    LBSequence* getSequence(int sequenceId) const;
    int getSequenceId(const char* name) const;
    LBSequence* getRunningSequence() const { return _runningSequence; }
    const char* getRunningSequenceName() const;
    const std::string& getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    engine::ActionInterval* getAction(LBKeyframe* keyframe0, LBKeyframe* keyframe1,
                                      const std::string& propName, engine::Node* node);
    engine::ActionInterval* getEaseAction(engine::ActionInterval* action, int easingType, float easingOpt);
    void setAnimatedProperty(const std::string& propName, engine::Node* node, const engine::Value& value,
                             engine::Ref* object, float tweenDuration);
    void setFirstFrame(engine::Node* node, LBSequenceProperty* seqProp, float tweenDuration);
    void runKeyframeActions(engine::Node* node, LBSequenceProperty* seqProp, float tweenDuration);
    engine::Sequence* actionForCallbackChannel(LBSequenceProperty* channel);
    engine::Sequence* actionForSoundChannel(LBSequenceProperty* channel);
    void sequenceCompleted();

    // Script-controlled documents: lists the reader fills.
    void addDocumentCallbackNode(engine::Node* node);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackControlEvents(int controlEvents);
    void addDocumentOutletNode(engine::Node* node);
    void addDocumentOutletName(const std::string& name);
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    const std::string& getDocumentControllerName() const { return _documentControllerName; }
    const engine::ValueVector& getDocumentCallbackNames() const { return _documentCallbackNames; }
    const engine::ValueVector& getDocumentCallbackControlEvents() const
    {
        return _documentCallbackControlEvents;
    }
    const engine::ValueVector& getDocumentOutletNames() const { return _documentOutletNames; }
    size_t getDocumentCallbackNodeCount() const { return _documentCallbackNodes.size(); }
    size_t getDocumentOutletNodeCount() const { return _documentOutletNodes.size(); }
    engine::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }
    // Functions for the "type:name" callbacks of script-controlled documents; the function is retained.
    void setCallFunc(engine::CallFunc* callFunc, const std::string& callbackName);

    // Fields the reader sets directly.
    bool _scriptControlled = false;
    engine::Ref* _owner = nullptr;

private:
    void trackNode(engine::Node* node);
    void untrackNodeIfUnused(engine::Node* node);
    void holdListedNode(std::vector<engine::Node*>& list, engine::Node* node);
    void releaseListedNodes(std::vector<engine::Node*>& list);

    std::vector<LBSequence*> _sequences;
    std::unordered_map<engine::Node*, LBSequencePropertyMaps> _nodeSequences;
    std::unordered_map<engine::Node*, std::map<std::string, engine::Value>> _baseValues;
    std::unordered_map<engine::Node*, std::map<std::string, LBRetained<engine::Ref>>> _objects;
    std::unordered_map<engine::Node*, LBRetained<engine::Node>> _retainedNodes;
    int _autoPlaySequenceId = 0;
    engine::Node* _rootNode = nullptr;
    engine::Size _rootContainerSize;
    LBAnimationManagerDelegate* _delegate = nullptr;
    LBSequence* _runningSequence = nullptr;

    engine::ValueVector _documentOutletNames;
    // Nodes are retained, except the root: it owns this manager, and holding it would keep both alive.
    std::vector<engine::Node*> _documentOutletNodes;
    engine::ValueVector _documentCallbackNames;
    std::vector<engine::Node*> _documentCallbackNodes;
    engine::ValueVector _documentCallbackControlEvents;
    engine::ValueVector _keyframeCallbacks;
    std::map<std::string, LBRetained<engine::CallFunc>> _keyframeCallFuncs;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;

    engine::Ref* _animationCompleteCallbackTarget = nullptr;
    SEL_CompletedCallback _animationCompleteCallback = nullptr;
};

} // namespace layoutreader
