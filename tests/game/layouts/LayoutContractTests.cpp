#include "LayoutContracts.h"

#include "support/HeadlessApp.h"

#include "tools/layoutc/LayoutFiles.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/layoutreader/LBMemberVariableAssigner.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/LBSelectorResolver.h"
#include "engine/layoutreader/LayerLoader.h"
#include "engine/layoutreader/NodeLoader.h"
#include "engine/layoutreader/NodeLoaderLibrary.h"
#include "engine/layoutreader/NodeLoaderListener.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{

using layoutcontract::Contract;
using layoutcontract::MemberKind;

// The casts accept derived classes too, so a member declared as a plain node may be bound to a
// button. A null node fails for every kind, as a cast of null gives null.
bool isKind(engine::Node* node, MemberKind kind)
{
    switch (kind)
    {
    case MemberKind::NODE:
        return node != nullptr;
    case MemberKind::LAYER:
        return dynamic_cast<engine::Layer*>(node) != nullptr;
    case MemberKind::SPRITE:
        return dynamic_cast<engine::Sprite*>(node) != nullptr;
    case MemberKind::LABEL:
        return dynamic_cast<engine::Label*>(node) != nullptr;
    case MemberKind::SCALE9_SPRITE:
        return dynamic_cast<engine::ui::Scale9Sprite*>(node) != nullptr;
    case MemberKind::CONTROL_BUTTON:
        return dynamic_cast<engine::extension::ControlButton*>(node) != nullptr;
    case MemberKind::SCROLL_VIEW:
        return dynamic_cast<engine::extension::ScrollView*>(node) != nullptr;
    }
    return false;
}

const char* kindName(MemberKind kind)
{
    // Indexed by the enumerator's value, so the names must stay in the order of MemberKind. A kind
    // added there needs an entry here and a case in isKind.
    static const char* const NAMES[] = {"Node",         "Layer",         "Sprite",    "Label",
                                        "Scale9Sprite", "ControlButton", "ScrollView"};
    return NAMES[static_cast<int>(kind)];
}

// Stands for the game's layout class of a contract: a layer (as both layout templates are) that records what
// the reader binds and asks for.
class ContractLayout : public engine::LayerColor,
                       public layoutreader::LBMemberVariableAssigner,
                       public layoutreader::NodeLoaderListener,
                       public layoutreader::LBSelectorResolver
{
public:
    static ContractLayout* create()
    {
        auto* layout = new ContractLayout();
        if (!layout->init())
        {
            delete layout;
            return nullptr;
        }
        layout->autorelease();
        return layout;
    }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override
    {
        // Only bindings aimed at the root count, since those are the ones the class declares as
        // members. Nodes are gathered in a list for each name, so a name bound twice can be
        // reported and does not overwrite the first.
        if (target == this)
        {
            members[name].push_back(node);
        }
        // Claims the binding even for another target, so the reader takes it as handled.
        return true;
    }
    bool onAssignLBCustomProperty(engine::Ref*, const char*, const engine::Value&) override { return false; }
    layoutreader::SEL_MenuHandler onResolveLBMenuItemSelector(engine::Ref*, const char*) override
    {
        return nullptr;
    }
    layoutreader::SEL_CallFuncN onResolveLBCallFuncSelector(engine::Ref*, const char*) override
    {
        return nullptr;
    }
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override
    {
        if (target != this)
        {
            return nullptr;
        }
        // Kept in a set, so several buttons may share one handler and it still counts once.
        selectors.insert(name);
        // A real method is returned, so the reader gets a usable handler just as it would from the
        // game's class. It does nothing when called.
        return static_cast<layoutreader::SEL_ControlHandler>(&ContractLayout::onButton);
    }
    void onNodeLoaded(engine::Node*, layoutreader::NodeLoader*) override { loaded = true; }

    void onButton(engine::Ref*, engine::extension::Control::EventType) {}

    std::map<std::string, std::vector<engine::Node*>> members;
    std::set<std::string> selectors;
    bool loaded = false;
};

// Swaps only the node that is created. The properties are still parsed by the base loader, so a
// property that the real kind of root does not know is noticed in the same way.
template <class Base> class ContractLoader : public Base
{
public:
    static ContractLoader* loader()
    {
        auto* loader = new ContractLoader();
        loader->autorelease();
        return loader;
    }

protected:
    engine::Node* createNode(engine::Node*, layoutreader::LBReader*) override
    {
        return ContractLayout::create();
    }
};

std::vector<std::string> layoutNames()
{
    std::vector<std::string> names =
        layoutc::listFiles(std::string(QX_SOURCE_ROOT) + "/assets/layouts/", ".layout");
    for (std::string& name : names)
    {
        // Cuts off ".layout", which is 7 characters: "CMessageWindow.layout" becomes
        // "CMessageWindow", the name that both the class and the contract use.
        name.resize(name.size() - 7);
    }
    return names;
}

const Contract* contractOf(const std::string& layout)
{
    for (const Contract& contract : layoutcontract::contracts())
    {
        if (contract.layout == layout)
        {
            // Points into the list that contracts() gives, so the result is good for as long as
            // that list lives.
            return &contract;
        }
    }
    return nullptr;
}

// The built resource root, where the layouts find their fonts and sheets.
class LayoutContractTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // Kept for TearDown, because the search paths belong to the shared FileUtils and would
        // otherwise reach later tests.
        savedPaths = files->getSearchPaths();
        files->setSearchPaths({QX_BUILT_ASSETS});
        // Paths found earlier are cached, so without this a file could still be resolved against
        // the old search paths.
        files->purgeCachedEntries();
        // Collects the nodes that the checks autorelease and frees them in TearDown, so a layout
        // stays valid while it is compared with its contract.
        pool = new engine::AutoreleasePool("layout contracts");
        engine::setLogForwarder([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override
    {
        // The forwarder holds a pointer to this fixture, so it is taken out first, before anything
        // else in the teardown can log.
        engine::setLogForwarder(nullptr);
        delete pool;
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        engine::FileUtils::getInstance()->purgeCachedEntries();
        HeadlessAppTest::TearDown();
    }

    // Compiles the layout's source, checks the built file matches, loads it with the contract's class
    // registered under its name, and lists every way it breaks the contract.
    std::vector<std::string> check(const std::string& name)
    {
        return check(name, std::string(QX_SOURCE_ROOT) + "/assets/layouts/" + name + ".layout", true);
    }
    // This form takes any source path, so a test can hold an altered copy against the contract
    // registered under the same name.
    std::vector<std::string> check(const std::string& name, const std::string& source, bool matchBuilt)
    {
        std::vector<std::string> faults;
        const Contract* contract = contractOf(name);
        if (contract == nullptr)
        {
            // Without a contract, or when the source does not compile, nothing further can be
            // compared, so that single fault is returned alone.
            return {"no contract registered for layout class " + name +
                    " (tests/game/layouts/LayoutContracts.cpp)"};
        }
        layoutc::Bytes bytes;
        std::string error;
        if (!layoutc::compileFile(source, bytes, error))
        {
            return {error};
        }
        std::string built;
        if (matchBuilt && (!layoutc::readFile(std::string(QX_BUILT_ASSETS) + name + ".lbin", built, error) ||
                           layoutc::Bytes(built.begin(), built.end()) != bytes))
        {
            // A stale built file is noted, but the check goes on with the freshly compiled bytes,
            // so faults in the source show up in the same run.
            faults.push_back(name + ".lbin in the resource root is missing or not the compiled source");
        }

        layoutreader::NodeLoaderLibrary* library =
            layoutreader::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
        library->retain();
        // A root of kind PIECE has no class of its own, so nothing is registered for it and the
        // default loaders build it.
        if (contract->root == layoutcontract::RootKind::LAYER)
        {
            library->registerNodeLoader(name.c_str(), ContractLoader<layoutreader::LayerLoader>::loader());
        }
        else if (contract->root == layoutcontract::RootKind::NODE)
        {
            library->registerNodeLoader(name.c_str(), ContractLoader<layoutreader::NodeLoader>::loader());
        }
        auto data = std::make_shared<engine::Data>();
        data->copy(bytes.data(), static_cast<ptrdiff_t>(bytes.size()));
        auto* reader = new layoutreader::LBReader(library, nullptr, nullptr, nullptr);
        // Drops what was logged earlier, so the lines examined below come from this one load.
        logLines.clear();
        engine::Node* root = reader->readNodeGraphFromData(data, nullptr, engine::Size(640, 960));
        // The reader and the library can go now: the layout was autoreleased by its create method
        // and is held by the fixture's pool.
        reader->release();
        library->release();

        // A piece has no members or handlers to compare. Besides a missing root, only log lines
        // about an unknown property or a node loader count against it.
        if (contract->root == layoutcontract::RootKind::PIECE)
        {
            if (root == nullptr)
            {
                faults.push_back(name + ": the piece did not load");
            }
            for (const std::string& line : logLines)
            {
                if (line.find("Unexpected property") != std::string::npos ||
                    line.find("node loader") != std::string::npos)
                {
                    faults.push_back(name + ": " + line);
                }
            }
            return faults;
        }
        // The cast gives null both when the load failed and when the root was built as another
        // class, so the message names both cases.
        auto* layout = dynamic_cast<ContractLayout*>(root);
        if (layout == nullptr)
        {
            faults.push_back(name + ": the root is not of class " + name + " (or the file did not load)");
            return faults;
        }
        if (!layout->loaded)
        {
            faults.push_back(name + ": the root was not told it had loaded");
        }
        // The kind is looked at only when there is exactly one binding, so a member yields one
        // fault at most: not bound, bound several times, or of the wrong kind.
        for (const layoutcontract::Member& member : contract->members)
        {
            auto it = layout->members.find(member.name);
            if (it == layout->members.end())
            {
                faults.push_back(name + ": member " + member.name + " is not bound");
            }
            else if (it->second.size() != 1)
            {
                faults.push_back(name + ": member " + member.name + " is bound " +
                                 std::to_string(it->second.size()) + " times");
            }
            else if (!isKind(it->second[0], member.kind))
            {
                faults.push_back(name + ": member " + member.name + " is not a " + kindName(member.kind));
            }
        }
        // The opposite direction: a name that the layout binds but the class lacks is usually a
        // misspelling, and it pairs with a "not bound" fault from the loop above.
        for (const auto& bound : layout->members)
        {
            const bool declared =
                std::any_of(contract->members.begin(), contract->members.end(),
                            [&](const layoutcontract::Member& m) { return m.name == bound.first; });
            if (!declared)
            {
                faults.push_back(name + ": binds " + bound.first + ", which the class does not declare");
            }
        }
        // Handlers are compared both ways like the members. A declared handler that no button
        // names would never run, and a named one that the class lacks could not be resolved.
        for (const std::string& selector : contract->selectors)
        {
            if (layout->selectors.count(selector) == 0)
            {
                faults.push_back(name + ": handler " + selector + " is never asked for");
            }
        }
        for (const std::string& selector : layout->selectors)
        {
            if (std::find(contract->selectors.begin(), contract->selectors.end(), selector) ==
                contract->selectors.end())
            {
                faults.push_back(name + ": names handler " + selector + ", which the class does not declare");
            }
        }
        for (const std::string& line : logLines)
        {
            // The loader only logs a property it does not know and reading goes on, so the log is
            // the one place where such a fault can be seen.
            if (line.find("Unexpected property") != std::string::npos)
            {
                faults.push_back(name + ": " + line);
            }
        }
        return faults;
    }

    engine::AutoreleasePool* pool = nullptr;
    std::vector<std::string> savedPaths;
    std::vector<std::string> logLines;
};

std::string joined(const std::vector<std::string>& faults)
{
    std::string out;
    for (const std::string& fault : faults)
    {
        // Each fault starts on a new line, so the text can follow directly after the test's own
        // failure message.
        out += "\n  " + fault;
    }
    return out;
}

} // namespace

TEST_F(LayoutContractTest, EveryLayoutBindsWhatItsClassDeclares)
{
    const std::vector<std::string> names = layoutNames();
    // An empty list would let the loop below pass without checking anything, for example when the
    // folder is not found.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
    {
        const std::vector<std::string> faults = check(name);
        EXPECT_TRUE(faults.empty()) << joined(faults);
    }
}

// Catches what the test above cannot see: it walks the files, so a contract left behind after its
// layout was renamed or deleted would go unnoticed there.
TEST_F(LayoutContractTest, EveryContractHasItsLayout)
{
    const std::vector<std::string> names = layoutNames();
    for (const Contract& contract : layoutcontract::contracts())
    {
        EXPECT_TRUE(std::find(names.begin(), names.end(), contract.layout) != names.end())
            << "assets/layouts/" << contract.layout << ".layout is missing";
    }
}

// The check itself: a layout that leaves out a declared member fails, naming that member.
TEST_F(LayoutContractTest, MissingMemberIsNamed)
{
    // Run the real message-window contract against a copy of its layout without the arrow's binding.
    std::string text;
    std::string error;
    ASSERT_TRUE(layoutc::readFile(std::string(QX_SOURCE_ROOT) + "/assets/layouts/CMessageWindow.layout", text,
                                  error));
    const std::string binding = "member root mpArrow";
    const size_t at = text.find(binding);
    // If the layout no longer has this binding, the test stops here, because an unchanged copy
    // would prove nothing.
    ASSERT_NE(at, std::string::npos);
    // One added letter gives two faults: mpArrow is now unbound, and mpArrowe is bound without
    // being declared. Both are looked for below.
    text.replace(at, binding.size(), "member root mpArrowe");
    qxtest::TemporaryFolder folder;
    const std::string path = folder.path() + "CMessageWindow.layout";
    ASSERT_TRUE(layoutc::writeFile(path, text.data(), text.size(), error));
    // The comparison with the built file is switched off, since the altered copy is bound to
    // differ from it.
    const std::vector<std::string> faults = check("CMessageWindow", path, false);
    EXPECT_NE(std::find(faults.begin(), faults.end(), "CMessageWindow: member mpArrow is not bound"),
              faults.end())
        << joined(faults);
    EXPECT_NE(std::find(faults.begin(), faults.end(),
                        "CMessageWindow: binds mpArrowe, which the class does not declare"),
              faults.end())
        << joined(faults);
}
