#pragma once

#include "engine/controls/TableViewCell.h"
#include "game/field/CMapPop.h"

#include <string>

class CBoardPop;
class CCharacterMessagePop;
class CPowerSpotPop;
class CVillagePop;

namespace engine
{
class Label;
namespace ui
{
class Scale9Sprite;
}
}

// The four pops that only inform: a revived ruin, a revived village, a signboard and a villager's words.

class CPowerSpotNode : public CMapPopNode<CPowerSpotNode, CPowerSpotPop>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // The spot's name and whether its ability still waits to be unlocked.
    void setup(unsigned spotId);

    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getUpgradeLabel() const { return mpUpgradeLabel; }

private:
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpUpgradeLabel = nullptr;
};

// Over a revived power spot at its first tap; the field map keeps one and reuses it. A tap is only swallowed.
class CPowerSpotPop : public CMapPop<CPowerSpotPop, CPowerSpotNode, engine::extension::TableViewCell>
{
public:
    static constexpr const char* kLayoutName = "CPowerSpotPop";

    void setup(unsigned spotId);
    void show();
    void hide();

    unsigned getSpotId() const { return mSpotId; }

private:
    unsigned mSpotId = 0;
};

class CVillageNode : public CMapPopNode<CVillageNode, CVillagePop>
{
public:
    // Local item icons stand this far apart, centred on mpItemNode.
    static constexpr float kItemSpacing = 50.0f;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // Name, signboard line and the icons of the items the village yields now.
    void setup(unsigned villageId);
    // Read, the pop goes with a tap on it, as the other bubbles do.
    void onTapped() override;

    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getBoardLabel() const { return mpBoardLabel; }
    engine::Node* getItemNode() const { return mpItemNode; }

private:
    // Without item icons the bubble loses their row, from below, so its tail stays on the village.
    void fitHeight(bool withItems);

    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpBoardLabel = nullptr;
    engine::Node* mpItemNode = nullptr;
    engine::ui::Scale9Sprite* mpFrame = nullptr;
    float mFullHeight = 0.0f;
    float mNameY = 0.0f;
    float mBoardY = 0.0f;
};

// Over a revived village when a tap leads to nothing else; the field map keeps one and reuses it.
class CVillagePop : public CMapPop<CVillagePop, CVillageNode>
{
public:
    static constexpr const char* kLayoutName = "CVillagePop";

    void setup(unsigned villageId);
    void show();
    void hide();
};

class CBoardNode : public CNameTextPopNode<CBoardNode, CBoardPop>
{
public:
    void setup(const std::string& name, const std::string& text);

protected:
    void onTapped() override;
};

// What a signboard says; one new pop per tap, gone 3 s after it shows or at a tap.
class CBoardPop : public CMapPop<CBoardPop, CBoardNode>
{
public:
    static constexpr const char* kLayoutName = "CBoardPop";
    static constexpr float kLifeSeconds = 3.0f;

    void setup(const std::string& name, const std::string& text);
    void show();
    void removeSelf(float = 0.0f);
};

class CCharacterMessageNode : public CMapPopNode<CCharacterMessageNode, CCharacterMessagePop>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    engine::Label* getMessageLabel() const { return mpMessageLabel; }

protected:
    void onTapped() override;

private:
    engine::Label* mpMessageLabel = nullptr;
};

// A villager's speech bubble; gone 2 s after it shows, at a tap, or when the villager's next bubble comes.
class CCharacterMessagePop : public CMapPop<CCharacterMessagePop, CCharacterMessageNode>
{
public:
    static constexpr const char* kLayoutName = "CCharacterMessagePop";
    static constexpr float kLifeSeconds = 2.0f;

    void setMessage(const std::string& message);
    void show();
    void removeSelf(float = 0.0f);
};
