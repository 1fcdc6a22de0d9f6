#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Node.h"

namespace actiontest
{

using Log = std::vector<std::string>;

// An interval action that writes "<name> <what>" lines to a log (when it has one).
class LoggingInterval : public engine::ActionInterval
{
protected:
    void initLogging(float duration, Log* log, const std::string& name)
    {
        initWithDuration(duration);
        _log = log;
        _name = name;
    }

    void record(const std::string& what)
    {
        if (_log != nullptr)
        {
            _log->push_back(_name + " " + what);
        }
    }

    Log* _log = nullptr;
    std::string _name;
};

// An interval action that logs how its driver calls it. Its reverse is a probe named with a trailing "'".
class Probe : public LoggingInterval
{
public:
    static Probe* create(float duration, Log* log, const std::string& name)
    {
        auto* probe = new Probe();
        probe->initLogging(duration, log, name);
        probe->autorelease();
        return probe;
    }

    Probe* clone() const override { return create(_duration, _log, _name); }
    Probe* reverse() const override { return create(_duration, _log, _name + "'"); }

    void startWithTarget(engine::Node* target) override
    {
        record("start");
        ActionInterval::startWithTarget(target);
    }
    void update(float t) override
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", t);
        record(text);
    }
    void stop() override
    {
        record("stop");
        ActionInterval::stop();
    }
};

// A scoped autorelease pool, a manager of its own and a node attached to it.
class ActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pool = new engine::AutoreleasePool("action test");
        manager = new engine::ActionManager();
        node = makeNode();
    }
    void TearDown() override
    {
        for (engine::Node* n : nodes)
        {
            manager->removeAllActionsFromTarget(n);
        }
        for (engine::Node* n : nodes)
        {
            n->release();
        }
        manager->release();
        delete pool;
    }

    engine::Node* makeNode()
    {
        engine::Node* n = engine::Node::create();
        n->retain();
        n->setActionManager(manager);
        nodes.push_back(n);
        return n;
    }

    // Runs the action on the node at once, whether or not the node is running.
    engine::Action* run(engine::Action* action, engine::Node* on = nullptr)
    {
        manager->addAction(action, on != nullptr ? on : node, false);
        return action;
    }

    void frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
        {
            manager->update(dt);
        }
    }

    engine::AutoreleasePool* pool = nullptr;
    engine::ActionManager* manager = nullptr;
    engine::Node* node = nullptr;
    std::vector<engine::Node*> nodes;
    Log log;
};

} // namespace actiontest
