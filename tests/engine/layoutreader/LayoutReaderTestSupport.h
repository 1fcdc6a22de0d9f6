/*
 * Runs the layout reader on bytes held in memory and logs the callbacks it makes. The fixture's
 * read() copies the bytes into a Data, reads them with an LBReader over a library that also knows
 * "TestLayout", and retains the root until TearDown. TestLayout and its loader write to the
 * fixture's log through a shared pointer, so a test can compare callbacks and their order as plain
 * strings. ReaderCallbacks has a log of its own, which keeps the reader's fallback callbacks apart
 * from those of the layout.
 */
#pragma once

#include "LBWriter.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Data.h"
#include "engine/director/Director.h"
#include "engine/layoutreader/LBMemberVariableAssigner.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/LBSelectorResolver.h"
#include "engine/layoutreader/NodeLoader.h"
#include "engine/layoutreader/NodeLoaderLibrary.h"
#include "engine/layoutreader/NodeLoaderListener.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lbtest
{

using Calls = std::vector<std::string>;

// A layout class as the game writes them: a node that binds members, custom properties and selectors and
// hears of loaded nodes, logging every call.
class TestLayout : public engine::Node,
                   public layoutreader::LBMemberVariableAssigner,
                   public layoutreader::LBSelectorResolver,
                   public layoutreader::NodeLoaderListener
{
public:
    // The log is attached after init(), so a call recorded during init() would be dropped. The
    // result is autoreleased: whoever needs it beyond the life of the pool must retain it, as
    // read() does for the root.
    static TestLayout* create(Calls* calls)
    {
        auto* layout = new TestLayout();
        layout->init();
        layout->calls = calls;
        layout->autorelease();
        return layout;
    }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override
    {
        // Logs before deciding, so refused names appear too. With this object as target, "mpLabel"
        // gives "member mpLabel on root".
        record(std::string("member ") + name + (target == this ? " on root" : " on other"));
        if (std::string(name) == "mpLabel")
        {
            mpLabel = node;
            return true;
        }
        return false;
    }
    bool onAssignLBCustomProperty(engine::Ref* /*target*/, const char* name,
                                  const engine::Value& value) override
    {
        record(std::string("custom ") + name + "=" + value.asString());
        // Setting acceptCustom to false makes the layout refuse the property, though the call has
        // been logged by then.
        return acceptCustom;
    }
    layoutreader::SEL_MenuHandler onResolveLBMenuItemSelector(engine::Ref* /*target*/,
                                                              const char* name) override
    {
        record(std::string("menu selector ") + name);
        if (std::string(name) == "onOkButtonPushed")
        {
            // The cast turns a pointer to a TestLayout member into the general handler type, so it
            // may be invoked only on an object that really is a TestLayout.
            return static_cast<layoutreader::SEL_MenuHandler>(&TestLayout::onOkButtonPushed);
        }
        return nullptr;
    }
    layoutreader::SEL_CallFuncN onResolveLBCallFuncSelector(engine::Ref* /*target*/,
                                                            const char* name) override
    {
        record(std::string("callfunc selector ") + name);
        if (std::string(name) == "onTimelineEvent")
        {
            return static_cast<layoutreader::SEL_CallFuncN>(&TestLayout::onTimelineEvent);
        }
        return nullptr;
    }
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* /*target*/,
                                                                const char* name) override
    {
        record(std::string("control selector ") + name);
        if (std::string(name) == "onCloseButtonPushed")
        {
            return static_cast<layoutreader::SEL_ControlHandler>(&TestLayout::onCloseButtonPushed);
        }
        return nullptr;
    }
    void onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/) override
    {
        // Neither argument is looked at, so the text is the same for whichever node is reported.
        record("loaded root");
    }

    void onOkButtonPushed(engine::Ref* /*sender*/) { record("ok pushed"); }
    void onTimelineEvent(engine::Node* node)
    {
        record(node == this ? "timeline event on root" : "timeline event");
    }
    void onCloseButtonPushed(engine::Ref* /*sender*/, engine::extension::Control::EventType /*event*/)
    {
        record("close pushed");
    }

    void record(const std::string& call)
    {
        // Without a log the call is silently dropped, so a layout also works when calls is null.
        if (calls != nullptr)
        {
            calls->push_back(call);
        }
    }

    Calls* calls = nullptr;
    // Not retained: the pointer is good only while something else, such as the node tree, keeps
    // the node alive.
    engine::Node* mpLabel = nullptr;
    bool acceptCustom = true;
    // Filled by TestLayoutLoader, not by the layout itself.
    std::vector<layoutreader::ControlBlockBinding> controlBindings;
};

// The loader the game would register for the layout class; keeps control bindings it is handed.
class TestLayoutLoader : public layoutreader::NodeLoader
{
public:
    static TestLayoutLoader* loader(Calls* calls)
    {
        auto* loader = new TestLayoutLoader();
        loader->calls = calls;
        loader->autorelease();
        return loader;
    }

    Calls* calls = nullptr;

protected:
    // Hands its own log on, so every layout made by this loader appends to the same vector.
    engine::Node* createNode(engine::Node* /*parent*/, layoutreader::LBReader* /*reader*/) override
    {
        return TestLayout::create(calls);
    }
    void onHandlePropTypeControlBlock(engine::Node* node, engine::Node* parent, const char* name,
                                      layoutreader::ControlBlockBinding* binding,
                                      layoutreader::LBReader* reader) override
    {
        // Gives null for a node of another class. Only "lbControl" on a TestLayout is captured;
        // everything else goes on to the base loader.
        auto* layout = dynamic_cast<TestLayout*>(node);
        if (layout != nullptr && std::string(name) == "lbControl")
        {
            // Stores a copy, so the entry does not depend on how long the binding passed in lives.
            layout->controlBindings.push_back(*binding);
            return;
        }
        NodeLoader::onHandlePropTypeControlBlock(node, parent, name, binding, reader);
    }
};

// Fallback callbacks given to the reader itself.
class ReaderCallbacks : public layoutreader::LBMemberVariableAssigner, public layoutreader::NodeLoaderListener
{
public:
    // Accepts whatever name it gets, whereas TestLayout takes only "mpLabel".
    bool onAssignLBMemberVariable(engine::Ref* /*target*/, const char* name, engine::Node* /*node*/) override
    {
        calls.push_back(std::string("reader member ") + name);
        return true;
    }
    bool onAssignLBCustomProperty(engine::Ref* /*target*/, const char* name,
                                  const engine::Value& /*v*/) override
    {
        calls.push_back(std::string("reader custom ") + name);
        return true;
    }
    void onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/) override
    {
        calls.push_back("reader loaded");
    }
    Calls calls;
};

// A pool for the read, a library with the engine's loaders plus "TestLayout", and reading from bytes.
class LayoutReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Created before the loader below, which is autoreleased.
        pool = new engine::AutoreleasePool("layout reader test");
        library = layoutreader::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
        // Balanced by the release in TearDown.
        library->retain();
        library->registerNodeLoader("TestLayout", TestLayoutLoader::loader(&calls));
    }
    void TearDown() override
    {
        for (engine::Node* node : kept)
        {
            // A test may have started a root, so it is taken out of the running state before
            // cleanup and before the reference from read() is given up.
            if (node->isRunning())
            {
                node->onExit();
            }
            node->cleanup();
            node->release();
        }
        library->release();
        // Goes last, after the kept roots and the library have lost the references the fixture
        // took.
        delete pool;
    }

    // Returns the root, or null if the reader gave none. The caller gets a borrowed pointer that
    // stays good until TearDown. By default there is no owner, assigner or listener, and the size
    // is 320 by 480.
    engine::Node* read(const LBWriter::Bytes& bytes, engine::Ref* owner = nullptr,
                       const engine::Size& size = engine::Size(320, 480),
                       layoutreader::LBMemberVariableAssigner* assigner = nullptr,
                       layoutreader::NodeLoaderListener* listener = nullptr)
    {
        auto data = std::make_shared<engine::Data>();
        data->copy(bytes.data(), static_cast<ptrdiff_t>(bytes.size()));
        auto* reader = new layoutreader::LBReader(library, assigner, nullptr, listener);
        engine::Node* root = reader->readNodeGraphFromData(data, owner, size);
        // The reader is let go before the root is retained, so the root must not rely on the
        // reader to stay alive.
        reader->release();
        // A null root is not put in kept, so the loop in TearDown can use its entries unchecked.
        if (root != nullptr)
        {
            root->retain();
            kept.push_back(root);
        }
        return root;
    }

    engine::AutoreleasePool* pool = nullptr;
    layoutreader::NodeLoaderLibrary* library = nullptr;
    // Holds one reference per entry, taken in read().
    std::vector<engine::Node*> kept;
    // Shared by address with the loader registered in SetUp and the layouts it creates.
    Calls calls;
};

} // namespace lbtest
