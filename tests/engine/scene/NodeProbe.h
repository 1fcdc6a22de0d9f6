/*
 * Provides the shared tools of the node tests: a node that writes down what happens to it, and a
 * fixture that owns the log it writes to. A probe is made with a name and a log, and each recorded
 * event becomes one line of the form "name event", so a test can compare the order of calls across
 * several nodes. Draws and colour updates are recorded in place of the base behaviour, while
 * life-cycle calls are passed on to it.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Node.h"

namespace nodetest
{

using Log = std::vector<std::string>;

// A node that records its life-cycle calls and draws into a shared log and exposes its dirty flags.
class Probe : public engine::Node
{
public:
    static Probe* make(const std::string& name, Log* log = nullptr)
    {
        auto* node = new Probe();
        node->setName(name);
        node->_log = log;
        node->autorelease();
        return node;
    }

    void onEnter() override
    {
        // Recorded before Node::onEnter, so the suffix tells whether the parent was already
        // running when this node's turn came.
        record("enter" + std::string(_parent != nullptr && _parent->isRunning() ? " (parent running)" : ""));
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("enterFinished");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("exit");
        Node::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        Node::cleanup();
    }
    void draw(engine::Renderer*, const engine::Mat4& transform, uint32_t flags) override
    {
        record("draw");
        lastDrawTransform = transform;
        lastDrawFlags = flags;
    }
    void updateColor() override { ++colorUpdates; }
    // The name is still readable here, because the Node part is destroyed after this body.
    ~Probe() override { record("destroyed"); }

    bool transformUpdated() const { return _transformUpdated; }
    bool transformDirty() const { return _transformDirty; }
    bool inverseDirty() const { return _inverseDirty; }
    // Resets the flags so that a test can see which ones the next change sets.
    void clearFlags()
    {
        _transformUpdated = false;
        _transformDirty = false;
        _inverseDirty = false;
    }

    engine::Mat4 lastDrawTransform;
    uint32_t lastDrawFlags = 0;
    int colorUpdates = 0;

private:
    void record(const std::string& what)
    {
        if (_log != nullptr)
        {
            _log->push_back(getName() + " " + what);
        }
    }

    // Not owned and may be null, which turns recording off. It must outlive the probe, whose
    // destructor still writes to it.
    Log* _log = nullptr;
};

// Drains the autorelease pool after each test so nodes made with `create` go away.
class NodeTest : public ::testing::Test
{
protected:
    // Runs while `log` is still alive, so probes released here can record "destroyed".
    void TearDown() override { engine::PoolManager::getInstance()->getCurrentPool()->clear(); }

    Log log;
};

} // namespace nodetest
