#pragma once

#include "engine/controls/ControlButton.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutLayer.h"

#include <string>
#include <vector>

namespace engine
{
class Label;
class MenuItem;
class Sprite;
} // namespace engine
class CCharacter;
class CWorldMapMenu;

// "%u%" of a whole percentage.
std::string formatPercent(unsigned value);

// The faces laid over an area on the world map's tabs ("CWorldMapRecoverInfo", "CWorldMapGrowthInfo",
// "CWorldMapShrineInfo").
// The two percentage faces: the layout's icon and the area's rate, "%u%%" with T::getRate of the map.
template <class T> class CWorldMapRateInfoNode : public CLayoutNode<T>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override
    {
        if (target != this)
        {
            return true;
        }
        QX_LB_MEMBER(name, node, mpIcon);
        QX_LB_MEMBER(name, node, mpValueLabel);
        return true;
    }
    void setup(unsigned mapNo) { mpValueLabel->setString(formatPercent(T::getRate(mapNo))); }
    engine::Label* getValueLabel() const { return mpValueLabel; }

private:
    engine::Sprite* mpIcon = nullptr;
    engine::Label* mpValueLabel = nullptr;
};

// The area's recovery rate.
class CWorldMapRecoverInfoNode : public CWorldMapRateInfoNode<CWorldMapRecoverInfoNode>
{
public:
    static unsigned getRate(unsigned mapNo);
};

// The area's growth rate (the levels of its villages).
class CWorldMapGrowthInfoNode : public CWorldMapRateInfoNode<CWorldMapGrowthInfoNode>
{
public:
    static unsigned getRate(unsigned mapNo);
};

class CWorldMapShrineInfoNode : public CLayoutNode<CWorldMapShrineInfoNode>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void setup(unsigned shrineId);
    engine::Sprite* getIcon() const { return mpIcon; }
    engine::Label* getTimeLabel() const { return mpTimeLabel; }

private:
    engine::Sprite* mpIcon = nullptr;
    engine::Label* mpTimeLabel = nullptr;
};

// An info node: a plain node holding its face.
template <class Face> class CWorldMapInfo : public engine::Node
{
public:
    virtual engine::Ref* getOwner() const { return mpOwner; }
    virtual void setOwner(engine::Ref* owner) { mpOwner = owner; }
    Face* getFace() const { return mpFace; }

protected:
    bool initWithLayout(const char* name)
    {
        if (!engine::Node::init())
        {
            return false;
        }
        mpFace = Face::createFromLB(name);
        if (mpFace == nullptr)
        {
            return false;
        }
        addChild(mpFace);
        return true;
    }

    engine::Ref* mpOwner = nullptr;
    Face* mpFace = nullptr;
};

class CWorldMapRecoverInfo : public CWorldMapInfo<CWorldMapRecoverInfoNode>
{
public:
    static CWorldMapRecoverInfo* create();
    bool init() override { return initWithLayout("CWorldMapRecoverInfo"); }
    void setup(unsigned mapNo) { mpFace->setup(mapNo); }
};

class CWorldMapGrowthInfo : public CWorldMapInfo<CWorldMapGrowthInfoNode>
{
public:
    static CWorldMapGrowthInfo* create();
    bool init() override { return initWithLayout("CWorldMapGrowthInfo"); }
    void setup(unsigned mapNo) { mpFace->setup(mapNo); }
};

// The shrine's face counts its festival down each second until it ends.
class CWorldMapShrineInfo : public CWorldMapInfo<CWorldMapShrineInfoNode>
{
public:
    static CWorldMapShrineInfo* create();
    bool init() override { return initWithLayout("CWorldMapShrineInfo"); }
    void setShrine(unsigned shrineId);
    void update(float dt) override;
    unsigned getShrine() const { return mShrineId; }

private:
    unsigned mShrineId = 0;
};

// The world map menu's layout ("CWorldMapMenuLayer"): the nine areas on their dotted grid, the tabs and the
// progress towards the next rank.
class CWorldMapMenuLayer : public CLayoutLayer<CWorldMapMenuLayer>
{
public:
    enum Category : unsigned
    {
        kCategoryCurrent = 1,
        kCategoryRecovery = 2,
        kCategoryGrowth = 3,
        kCategoryShrine = 4,
    };

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    virtual CWorldMapMenu* getMenu() const { return mpMenu; }
    virtual void setMenu(CWorldMapMenu* menu) { mpMenu = menu; }

    void setupMaps();
    void setup(unsigned category);
    void setupButtons(unsigned category);
    void updatePopulation();

    void onCategoryButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    // The centre of area index 0 to 8 (map index + 1), in the layer's space.
    static engine::Vec2 getAreaPoint(unsigned index);

    engine::Node* getScreenLayer() const { return mpScreenLayer; }
    engine::Node* getRankNode() const { return mpRankNode; }
    const std::vector<engine::Node*>& getAreaNodes() const { return mAreaNodes; }
    CCharacter* getPlayer() const { return mpPlayer; }
    engine::Label* getRestoringLabel() const { return mpRestoringLabel; }
    // The area items of maps 1 to 9, in map order.
    const std::vector<engine::MenuItem*>& getAreaItems() const { return mAreaItems; }

private:
    void onAreaTapped(unsigned index, unsigned mapNo);

    CWorldMapMenu* mpMenu = nullptr;
    engine::Node* mpScreenLayer = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::Node* mpRankNode = nullptr;
    std::vector<engine::Node*> mAreaNodes;
    CCharacter* mpPlayer = nullptr;
    engine::Label* mpRestoringLabel = nullptr;
    std::vector<engine::MenuItem*> mAreaItems;
};

// The HUD menu of the nine areas: where the player is, how far each area has recovered and grown, the
// shrines' festivals, and travel to another open area.
class CWorldMapMenu : public CCockpitItem
{
public:
    static CWorldMapMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }
    void onShow(bool animated) override;
    void onDismiss(bool animated) override;
    void update(float dt) override;

    // Makes the map the current one and changes to its scene.
    void changeMap(unsigned mapNo);

    CWorldMapMenuLayer* getLayer() const { return mpLayer; }

private:
    CWorldMapMenuLayer* mpLayer = nullptr;
};
