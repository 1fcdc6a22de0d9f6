#pragma once

#include "engine/core/Ref.h"
#include "engine/studio/ActionFrame.h"
#include "engine/studio/RapidJson.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine
{
class Node;
class Sequence;
class Spawn;
} // namespace engine

namespace studio
{

class CompactJsonLoader;
struct CompactJsonNode;

// The key frames of one animated widget, found in the layout by action tag; its frames become one spawn of
// one sequence per frame kind.
class ActionNode : public engine::Ref
{
public:
    ActionNode();
    ~ActionNode() override;

    virtual bool updateToTime(float time);
    virtual void play();
    virtual void stop();
    virtual void loadJson(const rapidjson::Value& node, engine::Ref* root);
    virtual void loadCompact(const CompactJsonLoader* loader, const CompactJsonNode* node, engine::Ref* root);
    virtual bool isDone();
    virtual engine::Node* getTargetNode();
    virtual engine::Spawn* buildAction();
    virtual void runOnTarget();
    virtual void bindTarget(engine::Ref* root);
    virtual void easeToFrame(float duration, float percent, ActionFrame* previous, ActionFrame* frame);

    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    int getActionTag() const { return _actionTag; }
    int getFirstFrameIndex() const;
    int getLastFrameIndex() const;
    const std::vector<ActionFrame*>& getFrames(int kind) const { return _frames[kind]; }

private:
    void addFrame(ActionFrame* frame);

    int _actionTag = 0;
    float _unitTime = 0.1f;
    std::vector<ActionFrame*> _frames[ActionFrame::kKindCount];
    engine::Spawn* _spawn = nullptr;
    engine::Sequence* _runSequence = nullptr;
    engine::Ref* _target = nullptr;
};

// One named UI action of a layout: its animated nodes.
class ActionObject : public engine::Ref
{
public:
    ActionObject() = default;
    ~ActionObject() override;

    void loadJson(const rapidjson::Value& action, engine::Ref* root);
    void loadCompact(const CompactJsonLoader* loader, const CompactJsonNode* action, engine::Ref* root);
    void setUnitTime(float time);

    const std::string& getName() const { return _name; }
    bool getLoop() const { return _loop; }
    float getUnitTime() const { return _unitTime; }
    float getTotalTime() const { return _totalTime; }
    const std::vector<ActionNode*>& getNodes() const { return _nodes; }

private:
    void addNode(ActionNode* node, int& largestSpan);

    std::vector<ActionNode*> _nodes;
    std::string _name;
    bool _loop = false;
    float _unitTime = 0.1f;
    float _totalTime = 0.0f;
};

// Keeps the UI actions of every layout read, per file name without its folders.
class ActionManagerEx : public engine::Ref
{
public:
    static ActionManagerEx* getInstance();

    void loadJsonActions(const char* fileName, const rapidjson::Value& animation, engine::Ref* root);
    void loadCompactActions(const char* fileName, engine::Ref* root, const CompactJsonLoader* loader,
                            const CompactJsonNode* animation);
    // The actions stored for a file (by its name without folders); null when none were read.
    const std::vector<ActionObject*>* getActions(const std::string& fileName) const;

private:
    ActionManagerEx();
    ~ActionManagerEx() override;
    void store(const char* fileName, std::vector<ActionObject*>&& actions);

    std::unordered_map<std::string, std::vector<ActionObject*>> _actions;
};

} // namespace studio
