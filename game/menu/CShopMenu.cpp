/*
 * Sells feather packs in a HUD menu backed by the store. Once the menu has entered, the layer asks
 * CPurchaseManager to set up; either answer leads to a price request, and the prices fill the
 * table's rows. A press on a row's button passes from node to cell to menu, where CShopMenu::buy
 * starts the payment. The store's answers come back to the layer as the manager's delegate, which
 * grants the pack, refreshes the HUD and changes the balloon's text. A row's index, its pack kind
 * and its place in the price list are the same number.
 */
#include "game/menu/CShopMenu.h"

#include "engine/controls/ControlButton.h"
#include "engine/director/Director.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/hud/CCockpit.h"
#include "game/menu/MenuFactory.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/AdBridge.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CLoadingLayer.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CScrollMark.h"

#include <cstdio>
#include <memory>
#include <new>

namespace
{

const unsigned kGuideCharacterId = 302;
// In the window's own coordinates: with a view 3 * 140 = 420 high, the table covers 210 to 630.
const float kViewBottom = 210.0f;
const int kTableZ = 4;
// The loading layer is a child of the scene, so this z order is weighed against the scene's other
// children, not against the shop's.
const int kLoadingZ = 256;

} // namespace

std::string getShopProductId(ShopWingKind kind)
{
    // The sign is tested before the cast, because a negative kind would become a huge unsigned
    // number. Callers read the empty string as "no such pack" and ask the store for nothing.
    return kind >= 0 && static_cast<unsigned>(kind) < CPurchaseManager::kProductCount
               ? CPurchaseManager::getProductId(static_cast<unsigned>(kind))
               : "";
}

ShopWingKind getShopWingKind(const std::string& productId)
{
    const int pack = CPurchaseManager::findProduct(productId);
    // A negative index means the id is unknown. It becomes kProductCount, one past the last pack,
    // which is the value onPurchaseSuccess tests for.
    return pack < 0 ? ShopWingKind(CPurchaseManager::kProductCount) : ShopWingKind(pack);
}

// --- CShopNode ---

bool CShopNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpBackground);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpTextLabel);
    QX_LB_MEMBER(name, node, mpBuyButton);
    return true;
}

layoutreader::SEL_ControlHandler CShopNode::onResolveLBControlSelector(engine::Ref* target, const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CShopNode::onBuyButtonPushed);
    return nullptr;
}

// Rows are reused for other packs, so every call sets both labels; without the text for a zero
// bonus, a row could keep the bonus of the pack it showed before. The kind is kept for the buy
// button.
void CShopNode::setup(ShopWingKind kind)
{
    const CDatabaseGameParameter* parameters = CDatabase::sharedDatabaseGameParameter();
    char text[64];
    std::snprintf(text, sizeof text, "天使之羽 %u枚", parameters->getWingPackAmount(kind));
    mpNameLabel->setString(text);
    const unsigned bonus = parameters->getWingPackBonus(kind);
    if (bonus == 0)
    {
        mpTextLabel->setString("(基本设定)");
    }
    else
    {
        std::snprintf(text, sizeof text, "(%u枚 得到！)", bonus);
        mpTextLabel->setString(text);
    }
    mKind = kind;
}

void CShopNode::onBuyButtonPushed(engine::Ref* /*sender*/, engine::extension::Control::EventType /*event*/)
{
    // The node knows only its cell, and the cell gets its menu when the table fills it. A press
    // before both links are set does nothing.
    if (mpCell != nullptr && mpCell->getShopMenu() != nullptr)
    {
        mpCell->getShopMenu()->buy(mKind);
    }
}

// --- CShopCell ---

CShopCell* CShopCell::create()
{
    return createMenuNode<CShopCell>();
}

bool CShopCell::init()
{
    return initWithLayout("CShopCell");
}

void CShopCell::setup(ShopWingKind kind)
{
    mpNode->setup(kind);
}

// The price is shown exactly as the store gave it. An empty string, used while no price is known
// for the row, leaves the button without a text.
void CShopCell::setPrice(const std::string& price)
{
    mpNode->getBuyButton()->setTitleForState(price, engine::extension::Control::State::NORMAL);
}

// --- CShopMenuLayer ---

CShopMenuLayer::CShopMenuLayer()
{
    TSingleton<CPurchaseManager>::getInstance()->setDelegate(this);
}

CShopMenuLayer::~CShopMenuLayer()
{
    CPurchaseManager* manager = TSingleton<CPurchaseManager>::getInstance();
    // Another shop layer may have registered itself since this one was made. Clearing the delegate
    // without the test would cut that layer off from the store's answers.
    if (manager->getDelegate() == this)
    {
        manager->setDelegate(nullptr);
    }
}

bool CShopMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindow);
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpMessageLabel);
    return true;
}

void CShopMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    addSwallowingTouchListener(this, [this](engine::Touch* touch, engine::Event*)
                               { return mpWindow->getBoundingBox().containsPoint(touch->getLocation()); });

    // The layout's node only marks the place: it is hidden, and the guide takes its position under
    // the same parent, so the coordinates mean the same for both.
    mpCharacterNode->setVisible(false);
    CCharacter* guide = CCharacter::createWithID(kGuideCharacterId);
    guide->setPosition(mpCharacterNode->getPosition());
    mpCharacterNode->getParent()->addChild(guide);

    mpTableView = engine::extension::TableView::create(
        this, engine::Size(mpWindow->getContentSize().width, kViewHeight));
    mpTableView->setAnchorPoint(engine::Vec2::ZERO);
    mpTableView->setPosition(engine::Vec2(0.0f, kViewBottom));
    mpTableView->setVerticalFillOrder(engine::extension::TableView::VerticalFillOrder::TOP_DOWN);
    mpTableView->setDelegate(this);
    mpWindow->addChild(mpTableView, kTableZ);

    // The mark follows the table, so the table must exist and be placed first.
    mpScrollHint = CScrollMark::createUnder(mpTableView);

    mpLoadingLayer = CLoadingLayer::create();
    if (mpLoadingLayer != nullptr)
    {
        // This reference belongs to the shop and is given back in onExit. It keeps the pointer
        // valid even when no scene is running to hold the layer, or when the scene drops it first.
        mpLoadingLayer->retain();
        if (engine::Scene* scene = engine::Director::getInstance()->getRunningScene())
        {
            scene->addChild(mpLoadingLayer, kLoadingZ);
        }
    }
}

// By now CShopMenu::init has set the menu, which the store's answers need: the messages and the
// HUD refresh go through mpShopMenu.
void CShopMenuLayer::onEnterTransitionDidFinish()
{
    CLayoutLayer<CShopMenuLayer>::onEnterTransitionDidFinish();
    TSingleton<CPurchaseManager>::getInstance()->setup();
}

void CShopMenuLayer::onExit()
{
    // The loading layer stands on the scene, not in the shop: it must not stay behind covering the screen.
    if (mpLoadingLayer != nullptr)
    {
        mpLoadingLayer->removeFromParent();
        mpLoadingLayer->release();
        // onProcessStart and onProcessEnd test for null, so a store answer that comes between
        // leaving the stage and the destructor is harmless here.
        mpLoadingLayer = nullptr;
    }
    CLayoutLayer<CShopMenuLayer>::onExit();
}

void CShopMenuLayer::loadPrices()
{
    std::vector<std::string> ids;
    // The ids go out in kind order because the prices come back as a plain list: row 2 shows
    // mPrices[2], so the request's order decides which price stands on which pack.
    for (unsigned kind = 0; kind < CPurchaseManager::kProductCount; ++kind)
    {
        const std::string id = getShopProductId(ShopWingKind(kind));
        if (!id.empty())
        {
            ids.push_back(id);
        }
    }
    CPurchaseManager* manager = TSingleton<CPurchaseManager>::getInstance();
    manager->prepareProductRequest();
    manager->loadProducts(ids);
}

void CShopMenuLayer::scrollViewDidScroll(engine::extension::ScrollView* /*view*/)
{
    updateScrollHint();
}

// The arrow goes once the last pack stands whole in the view.
void CShopMenuLayer::updateScrollHint()
{
    // The table gets its delegate before the mark is created, so a scroll callback may come while
    // there is no mark yet.
    if (mpScrollHint != nullptr)
    {
        mpScrollHint->follow();
    }
}

engine::Size CShopMenuLayer::cellSizeForTable(engine::extension::TableView* /*table*/)
{
    return engine::Size(mpWindow->getContentSize().width, kCellHeight);
}

engine::extension::TableViewCell* CShopMenuLayer::tableCellAtIndex(engine::extension::TableView* table,
                                                                   ssize_t index)
{
    // A dequeued cell still carries the kind, price and menu of its former row, so all three are
    // set again. An index past the end of the prices, as for every row before they arrive, gives
    // an empty price.
    CShopCell* cell = CShopCell::dequeueOrCreate(table);
    if (cell != nullptr)
    {
        cell->setup(ShopWingKind(index));
        cell->setPrice(index >= 0 && static_cast<size_t>(index) < mPrices.size()
                           ? mPrices[static_cast<size_t>(index)]
                           : std::string());
        cell->setShopMenu(mpShopMenu);
    }
    return cell;
}

ssize_t CShopMenuLayer::numberOfCellsInTableView(engine::extension::TableView* /*table*/)
{
    return static_cast<ssize_t>(CPurchaseManager::kProductCount);
}

void CShopMenuLayer::onSetupSuccess()
{
    loadPrices();
}

void CShopMenuLayer::onSetupFail()
{
    // The player still sees what is on sale; the refusal comes with the purchase.
    mPaymentsRefused = true;
    loadPrices();
}

void CShopMenuLayer::onProductPricesLoadSuccess(const std::vector<std::string>& prices)
{
    // The list is replaced before the reload, because tableCellAtIndex reads the prices from it.
    mPrices = prices;
    mpTableView->reloadData();
}

void CShopMenuLayer::onProductPricesLoadFail()
{
    showClosingMessage("获取价格情报失败。");
}

void CShopMenuLayer::showClosingMessage(const std::string& text)
{
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    if (window == nullptr)
    {
        return;
    }
    CShopMenu* menu = mpShopMenu;
    // The message window holds the menu until it closes, so "OK" never reaches a menu already gone.
    menu->retain();
    // The shared pointer stands for the one retain above. However often the callback is copied,
    // the deleter releases the menu once, when the last copy is destroyed.
    std::shared_ptr<CShopMenu> held(menu, [](CShopMenu* shop) { shop->release(); });
    window->setMessage(text, "OK",
                       [held]
                       {
                           // A menu without a parent has already been taken off the HUD, so there
                           // is nothing left to dismiss.
                           if (held->getParent() != nullptr && held->getCockpit() != nullptr)
                           {
                               held->getCockpit()->dismissItem(true);
                           }
                       });
    menu->giveWayTo(window);
    window->show(true);
}

void CShopMenuLayer::onPurchaseSuccess(std::string productId)
{
    if (getShopWingKind(productId) == ShopWingKind(CPurchaseManager::kProductCount))
    {
        engine::log("Shop: a purchase of an unknown product changes nothing");
        return;
    }
    CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    // Asked before the grant, since the question is whether ads were on until this purchase. The
    // flag makes onDismiss rearrange the HUD and tell the scene later, when the shop closes.
    if (config->isAd())
    {
        mpShopMenu->setAdsRemoved(true);
    }
    unsigned amount = 0;
    bool fitted = false;
    CPurchaseManager::grantPurchase(productId, &amount, &fitted);
    if (CCockpit* cockpit = mpShopMenu->getCockpit())
    {
        // Comes after the grant, so that the HUD shows the new count.
        cockpit->updateWing();
    }
    dismissBannerAd();
    dismissIconAd();
    // The setting is read anew here, after the grant, instead of reusing the answer from above.
    applyAdSetting(config->isAd());
    // Feathers held at the cap were already explained to the player by the grant.
    if (fitted)
    {
        char text[64];
        std::snprintf(text, sizeof text, "得到了%u枚天使之羽！", amount);
        mpShopMenu->giveWayTo(CMessageWindow::showMessage(text));
    }
    mpMessageLabel->setString("感谢购买♪");
}

void CShopMenuLayer::onPurchaseFail(std::string /*productId*/)
{
    mpShopMenu->giveWayTo(CMessageWindow::showMessage("购入处理失败。"));
    mpMessageLabel->setString("哎呀呀？\n好像失败了呢。");
}

void CShopMenuLayer::onRestoreSuccess(std::string /*productId*/)
{
    // Every pack is consumed when bought, so a restored transaction is not a new purchase: granting it again
    // would pay the player twice.
    engine::log("Shop: a restored transaction grants nothing");
}

void CShopMenuLayer::onRestoreFail()
{
    // The id can be empty because onPurchaseFail ignores it; a failed restore looks to the player
    // like a failed purchase.
    onPurchaseFail("");
}

void CShopMenuLayer::onProcessStart()
{
    if (mpLoadingLayer != nullptr)
    {
        mpLoadingLayer->setVisible(true);
    }
}

void CShopMenuLayer::onProcessEnd()
{
    if (mpLoadingLayer != nullptr)
    {
        mpLoadingLayer->setVisible(false);
    }
}

// --- CShopMenu ---

CShopMenu* CShopMenu::create()
{
    return createMenuNode<CShopMenu>();
}

bool CShopMenu::init()
{
    if (!CCockpitItem::init())
    {
        return false;
    }
    mpLayer = CShopMenuLayer::createFromLB("CShopMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    // Each cell copies this pointer when it is filled, so a cell filled during the loading above
    // has no menu until the table fills it again.
    mpLayer->setShopMenu(this);
    getContentLayer()->addChild(mpLayer);
    mpLayer->getMessageLabel()->setString(CSavedataUtility::sharedSavedataConfig()->isAd()
                                              ? "要是买了\n广告就不见了♪"
                                              : "特别送给你\n我的收藏品♪");
    return true;
}

void CShopMenu::onDismiss(bool /*animated*/)
{
    // Only a purchase made while ads were on sets this flag. Closing the shop without one leaves
    // the HUD and the scene as they are.
    if (!mAdsRemoved)
    {
        return;
    }
    if (CCockpit* cockpit = getCockpit())
    {
        cockpit->setupTopNodePosition();
    }
    if (auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene()))
    {
        scene->onAdRemoved();
    }
}

void CShopMenu::buy(ShopWingKind kind)
{
    playSE(SoundEffect::kClick);
    // The refusal is remembered from onSetupFail and checked before the store is asked, so no
    // payment starts.
    if (mpLayer != nullptr && mpLayer->arePaymentsRefused())
    {
        giveWayTo(CMessageWindow::showMessage("无法打开游戏内课金。"));
        return;
    }
    const std::string productId = getShopProductId(kind);
    if (!productId.empty())
    {
        TSingleton<CPurchaseManager>::getInstance()->startPayment(productId);
    }
}
