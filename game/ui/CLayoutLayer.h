#pragma once

#include "engine/core/Log.h"
#include "engine/layoutreader/LBMemberVariableAssigner.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/LBSelectorResolver.h"
#include "engine/layoutreader/LayerLoader.h"
#include "engine/layoutreader/NodeLoader.h"
#include "engine/layoutreader/NodeLoaderLibrary.h"
#include "engine/layoutreader/NodeLoaderListener.h"
#include "game/ui/CBaseLayer.h"

#include <cstring>
#include <new>
#include <type_traits>

// The game's layout classes. Each window, menu, pop-up, cell and scene layer is built from the compiled
// layout file named after it; the file's root node is an object of the layout class T, which receives the
// nodes the file binds to its members, resolves its buttons' handlers by name and hears when loading has
// finished.
//
//     class CMessageWindowLayer : public CLayoutLayer<CMessageWindowLayer> { ... };
//
//     bool CMessageWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name,
//                                                        engine::Node* node)
//     {
//         if (target != this)
//             return true;
//         QX_LB_MEMBER(name, node, mpWindowLayer);
//         QX_LB_MEMBER(name, node, mpTextLabel);
//         return true;
//     }
//
//     layoutreader::SEL_ControlHandler CMessageWindowLayer::onResolveLBControlSelector(engine::Ref* target,
//                                                                                     const char* name)
//     {
//         if (target != this)
//             return nullptr;
//         QX_LB_CONTROL_SELECTOR(name, CMessageWindowLayer::onCancelButtonPushed);
//         return nullptr;
//     }
//
// A layout whose root is a layer in the editor uses CLayoutLayer, one whose root is a plain node CLayoutNode;
// both give an engine::LayerColor. A member bound to a missing node or to a node of another type stops the
// program (a packaging fault: the layout and its class disagree); a member the file never binds stays null.

// Reports the failed binding the way an assertion does (function, file, line, member) and stops the program.
[[noreturn]] void layoutMemberAssertionFailed(const char* file, int line, const char* member);

// Binds `node` to `member` when `name` is the member's name: as it is for a plain node member, through a
// dynamic cast for a more specific one. False when the name is another member's.
template <class M>
bool assignLayoutMember(const char* name, const char* memberName, engine::Node* node, M*& member,
                        const char* file, int line)
{
    if (std::strcmp(name, memberName) != 0)
    {
        return false;
    }
    if constexpr (std::is_same_v<M, engine::Node>)
    {
        member = node;
    }
    else
    {
        member = dynamic_cast<M*>(node);
    }
    if (member == nullptr)
    {
        layoutMemberAssertionFailed(file, line, memberName);
    }
    return true;
}

// In onAssignLBMemberVariable: binds the member of that name and returns true; nothing for another name.
#define QX_LB_MEMBER(NAME, NODE, MEMBER)                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        if (assignLayoutMember(NAME, #MEMBER, NODE, MEMBER, __FILE__, __LINE__))                             \
        {                                                                                                    \
            return true;                                                                                     \
        }                                                                                                    \
    } while (false)

// In onResolveLBControlSelector: returns the handler when NAME is its unqualified name ("onCloseButtonPushed"
// for CFoo::onCloseButtonPushed).
#define QX_LB_CONTROL_SELECTOR(NAME, HANDLER)                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (layoutSelectorNameIs(NAME, #HANDLER))                                                            \
        {                                                                                                    \
            return engine::extension::controlHandler(&HANDLER);                                              \
        }                                                                                                    \
    } while (false)

// Whether the layout's handler name equals the unqualified part of a qualified handler name.
inline bool layoutSelectorNameIs(const char* name, const char* qualified)
{
    const char* scope = std::strrchr(qualified, ':');
    return std::strcmp(name, scope != nullptr ? scope + 1 : qualified) == 0;
}

// What the two templates share; LoaderBase is the engine loader the root's record is read with.
template <class T, class LoaderBase>
class CLayoutTemplate : public CBaseLayer,
                        public layoutreader::LBMemberVariableAssigner,
                        public layoutreader::NodeLoaderListener,
                        public layoutreader::LBSelectorResolver
{
public:
    // Makes T objects for the reader; registered under the layout's name.
    class CLayoutLoader : public LoaderBase
    {
    public:
        static CLayoutLoader* loader()
        {
            auto* loader = new (std::nothrow) CLayoutLoader();
            if (loader != nullptr)
            {
                loader->autorelease();
            }
            return loader;
        }

    protected:
        engine::Node* createNode(engine::Node* /*parent*/, layoutreader::LBReader* /*reader*/) override
        {
            return T::create();
        }
        // A string property on a layer root is dropped rather than kept as a custom property.
        void onHandlePropTypeString(engine::Node* node, engine::Node* parent, const char* propertyName,
                                    const char* value, layoutreader::LBReader* reader) override
        {
            if constexpr (!std::is_same_v<LoaderBase, layoutreader::LayerLoader>)
            {
                LoaderBase::onHandlePropTypeString(node, parent, propertyName, value, reader);
            }
        }
    };

    // Builds one layout from the file "<name>.lbin"; null (with a log line) when it cannot be read or its
    // root is not a T (another class took the name first).
    static T* createFromLB(const char* name)
    {
        layoutreader::NodeLoaderLibrary* library = layoutreader::NodeLoaderLibrary::getInstance();
        library->registerNodeLoader(name, CLayoutLoader::loader());
        auto* reader = new layoutreader::LBReader(library);
        engine::Node* root = reader->readNodeGraphFromFile(name);
        reader->release();
        T* layout = dynamic_cast<T*>(root);
        if (layout == nullptr)
        {
            engine::log("Layout: %s could not be loaded as its class", name);
        }
        return layout;
    }

    // A transparent layer the size of the window, every member null.
    static T* create()
    {
        T* layout = new (std::nothrow) T();
        if (layout == nullptr)
        {
            return nullptr;
        }
        if (!layout->engine::LayerColor::init())
        {
            delete layout;
            return nullptr;
        }
        layout->autorelease();
        return layout;
    }

    bool onAssignLBMemberVariable(engine::Ref* /*target*/, const char* /*name*/,
                                  engine::Node* /*node*/) override
    {
        return true;
    }
    bool onAssignLBCustomProperty(engine::Ref* /*target*/, const char* /*name*/,
                                  const engine::Value& /*value*/) override
    {
        return false;
    }
    void onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/) override {}
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* /*target*/,
                                                                const char* /*name*/) override
    {
        return nullptr;
    }
    layoutreader::SEL_MenuHandler onResolveLBMenuItemSelector(engine::Ref* /*target*/,
                                                              const char* /*name*/) override
    {
        return nullptr;
    }
    layoutreader::SEL_CallFuncN onResolveLBCallFuncSelector(engine::Ref* /*target*/,
                                                            const char* /*name*/) override
    {
        return nullptr;
    }
};

// Layouts whose root is a layer in the editor.
template <class T> class CLayoutLayer : public CLayoutTemplate<T, layoutreader::LayerLoader>
{
};

// Layouts whose root is a plain node.
template <class T> class CLayoutNode : public CLayoutTemplate<T, layoutreader::NodeLoader>
{
};
