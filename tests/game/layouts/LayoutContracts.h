#pragma once

// What each layout class declares: the members its layout binds and the control handlers its buttons name.
// Every layout under assets/layouts must have an entry (LayoutContracts.cpp); a game issue that adds a layout
// class adds its row there, copying the member names, kinds and handler names from the class.

#include <string>
#include <vector>

namespace layoutcontract
{

// The node type a member pointer holds.
enum class MemberKind
{
    NODE,
    LAYER,
    SPRITE,
    LABEL,
    SCALE9_SPRITE,
    CONTROL_BUTTON,
    SCROLL_VIEW,
};

// Which layout template the class derives from: a layer root or a plain node root; or no class at all, for a
// piece that other layouts place through an LBFile node (its root a plain Node, binding and naming nothing).
enum class RootKind
{
    LAYER,
    NODE,
    PIECE,
};

struct Member
{
    std::string name;
    MemberKind kind;
};

struct Contract
{
    std::string layout; // the layout file's base name and the root's class name
    RootKind root;
    std::vector<Member> members;
    std::vector<std::string> selectors;
};

const std::vector<Contract>& contracts();

} // namespace layoutcontract
