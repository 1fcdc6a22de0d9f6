#pragma once

#include "engine/controls/ControlButton.h"
#include "engine/controls/TableView.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/hud/CCockpitItem.h"
#include "game/services/CPurchaseManager.h"
#include "game/ui/CLayoutCell.h"
#include "game/ui/CLayoutLayer.h"

#include <string>
#include <vector>

namespace engine
{
class Label;
}
class CLoadingLayer;
class CScrollMark;
class CShopCell;
class CShopMenu;

// The store id of a pack (kinds 0 to 3); empty for any other kind.
std::string getShopProductId(ShopWingKind kind);
// The pack of a store id; 4 when it is none of the four.
ShopWingKind getShopWingKind(const std::string& productId);

// One pack's row ("CShopCell"): its feathers, its bonus and the buy button carrying the store's price.
class CShopNode : public CLayoutNode<CShopNode>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    virtual CShopCell* getCell() const { return mpCell; }
    virtual void setCell(CShopCell* cell) { mpCell = cell; }

    void setup(ShopWingKind kind);
    void onBuyButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    ShopWingKind getKind() const { return mKind; }
    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getTextLabel() const { return mpTextLabel; }
    engine::extension::ControlButton* getBuyButton() const { return mpBuyButton; }

private:
    CShopCell* mpCell = nullptr;
    engine::Node* mpBackground = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpTextLabel = nullptr;
    engine::extension::ControlButton* mpBuyButton = nullptr;
    ShopWingKind mKind = ShopWingKind(0);
};

class CShopCell : public CLayoutCell<CShopCell, CShopNode>
{
public:
    static CShopCell* create();
    bool init() override;

    virtual CShopMenu* getShopMenu() const { return mpShopMenu; }
    virtual void setShopMenu(CShopMenu* menu) { mpShopMenu = menu; }

    void setup(ShopWingKind kind);
    void setPrice(const std::string& price);

private:
    CShopMenu* mpShopMenu = nullptr;
};

// The shop's layout ("CShopMenuLayer"): the guide and its balloon over the table of the four packs. While it
// exists it is the store's listener; a visible loading layer covers the screen while the store works.
class CShopMenuLayer : public CLayoutLayer<CShopMenuLayer>,
                       public engine::extension::TableViewDataSource,
                       public engine::extension::TableViewDelegate,
                       public CPurchaseDelegate
{
public:
    static constexpr float kCellHeight = 140.0f;
    // Three whole packs at rest; the band below the view shows the arrow while more lie below.
    static constexpr float kViewHeight = 3 * kCellHeight;

    CShopMenuLayer();
    ~CShopMenuLayer() override;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    virtual CShopMenu* getShopMenu() const { return mpShopMenu; }
    virtual void setShopMenu(CShopMenu* menu) { mpShopMenu = menu; }

    void loadPrices();

    engine::Size cellSizeForTable(engine::extension::TableView* table) override;
    engine::extension::TableViewCell* tableCellAtIndex(engine::extension::TableView* table,
                                                       ssize_t index) override;
    ssize_t numberOfCellsInTableView(engine::extension::TableView* table) override;
    void scrollViewDidScroll(engine::extension::ScrollView* view) override;
    void tableCellTouched(engine::extension::TableView* /*table*/,
                          engine::extension::TableViewCell* /*cell*/) override
    {
    }

    void onSetupSuccess() override;
    void onSetupFail() override;
    void onPurchaseSuccess(std::string productId) override;
    void onPurchaseFail(std::string productId) override;
    void onProductPricesLoadSuccess(const std::vector<std::string>& prices) override;
    void onProductPricesLoadFail() override;
    void onRestoreSuccess(std::string productId) override;
    void onRestoreFail() override;
    void onProcessStart() override;
    void onProcessEnd() override;

    engine::Label* getMessageLabel() const { return mpMessageLabel; }
    engine::extension::TableView* getTableView() const { return mpTableView; }
    CLoadingLayer* getLoadingLayer() const { return mpLoadingLayer; }
    // The bobbing arrow under the list, shown while packs lie below the view.
    CScrollMark* getScrollHint() const { return mpScrollHint; }
    const std::vector<std::string>& getPrices() const { return mPrices; }
    // The store said no payments can be made here: the packs still show, a purchase is refused.
    bool arePaymentsRefused() const { return mPaymentsRefused; }

private:
    // A message with "OK" that closes the shop.
    void showClosingMessage(const std::string& text);
    void updateScrollHint();

    CShopMenu* mpShopMenu = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::Node* mpCharacterNode = nullptr;
    engine::Label* mpMessageLabel = nullptr;
    engine::extension::TableView* mpTableView = nullptr;
    CScrollMark* mpScrollHint = nullptr;
    CLoadingLayer* mpLoadingLayer = nullptr;
    std::vector<std::string> mPrices;
    bool mPaymentsRefused = false;
};

// The HUD menu that sells the four feather packs through the store.
class CShopMenu : public CCockpitItem
{
public:
    static CShopMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }
    void onDismiss(bool animated) override;

    // Starts the store's payment for the pack.
    void buy(ShopWingKind kind);

    void setAdsRemoved(bool removed) { mAdsRemoved = removed; }
    bool isAdsRemoved() const { return mAdsRemoved; }
    CShopMenuLayer* getLayer() const { return mpLayer; }

private:
    CShopMenuLayer* mpLayer = nullptr;
    bool mAdsRemoved = false;
};
