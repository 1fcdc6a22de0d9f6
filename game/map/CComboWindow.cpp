/*
 * Shows the festivals in a sortable list and passes the items of a tapped row to a callback.
 * CComboWindow::init loads the layout and has its layer fetch the data; the layer sorts its list
 * and reloads the table, which then asks it for cells. Each cell lets its CComboNode fill the
 * labels and item slots according to the festival's saved state. Taps travel from the table
 * through the layer to the window, and count only for held festivals while a callback is set.
 */
#include "game/map/CComboWindow.h"

#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CScrollMark.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr unsigned kSlotCount = 3;
constexpr int kTableZ = 1;

// Asks the savedata on each call instead of keeping the state, so the next sort or reload picks up
// a change.
ComboState stateOf(const CComboData& combo)
{
    return CSavedataUtility::sharedSavedataCombo()->getState(combo.id);
}

// Held festivals first by a value of theirs, larger first (equal values by number); all others after them by
// number.
template <class Value> bool heldFirstBy(const CComboData& a, const CComboData& b, Value value)
{
    const bool heldA = stateOf(a) == ComboState::kHeld;
    const bool heldB = stateOf(b) == ComboState::kHeld;
    if (heldA != heldB)
    {
        return heldA;
    }
    if (heldA && value(a) != value(b))
    {
        return value(a) > value(b);
    }
    return a.no < b.no;
}

// Hinted, then undiscovered, then held.
int stateRank(const CComboData& combo)
{
    switch (stateOf(combo))
    {
    case ComboState::kHinted:
        return 0;
    case ComboState::kUnknown:
        return 1;
    default:
        return 2;
    }
}

} // namespace

// --- CComboNode ---

bool CComboNode::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    // setup uses mpLayer and the labels without null tests, so the layout has to supply them under
    // these names.
    QX_LB_MEMBER(name, node, mpLayer);
    QX_LB_MEMBER(name, node, mpBackground);
    QX_LB_MEMBER(name, node, mpCover);
    QX_LB_MEMBER(name, node, mpNoLabel);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpRateLabel);
    QX_LB_MEMBER(name, node, mpTimeLabel);
    QX_LB_MEMBER(name, node, mpEtcLabel);
    return true;
}

// Cells are reused, so the node may still show another festival. That is why the old ids are
// cleared and both branches write each label, and why each slot found sets its frame, picture and
// count visibility again.
void CComboNode::setup(const CComboData& combo)
{
    mItems.clear();
    const ComboState state = stateOf(combo);
    char text[32];
    std::snprintf(text, sizeof text, "No.%02u", combo.no);
    mpNoLabel->setString(text);
    if (state == ComboState::kHeld)
    {
        mpNameLabel->setString(combo.name);
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(combo.rate));
        mpRateLabel->setString(text);
        mpTimeLabel->setString(formatTime(static_cast<int>(combo.baseTime)));
    }
    else
    {
        // A hint reveals the name alone; rate and time stay masked until the festival is held.
        mpNameLabel->setString(state == ComboState::kHinted ? combo.name : "？？？？？");
        mpRateLabel->setString("??");
        mpTimeLabel->setString("?:??:??");
    }

    const CSavedataItem* saved = CSavedataUtility::sharedSavedataItem();
    std::vector<unsigned> obtained;
    for (unsigned id : combo.items)
    {
        if (saved->isGet(id))
        {
            obtained.push_back(id);
        }
    }
    // Up to three obtained items all fit and keep the order of combo.items; sorting is needed only
    // to pick three from more. With ids 4, 7, 9 and 12 in stocks of 2, 5, 5 and 1, the slots show
    // 7, 9 and 4, the lower id winning the tie.
    const bool more = obtained.size() > kSlotCount;
    if (more)
    {
        // The three the player holds most of.
        std::sort(obtained.begin(), obtained.end(),
                  [saved](unsigned a, unsigned b)
                  {
                      const uint32_t stockA = saved->getStock(a);
                      const uint32_t stockB = saved->getStock(b);
                      return stockA != stockB ? stockA > stockB : a < b;
                  });
    }
    mpEtcLabel->setVisible(more);

    for (unsigned i = 0; i < kSlotCount; ++i)
    {
        // The slots carry the tags 0 to 2 in the layout; a missing one is passed over.
        engine::Node* slot = mpLayer->getChildByTag(static_cast<int>(i));
        if (slot == nullptr)
        {
            continue;
        }
        auto* frame = dynamic_cast<engine::ui::Scale9Sprite*>(slot->getChildByTag(kFrameTag));
        auto* picture = dynamic_cast<engine::Sprite*>(slot->getChildByTag(kPictureTag));
        // Used below without a null test, so a slot in the layout must hold a Label under
        // kCountTag.
        auto* count = dynamic_cast<engine::Label*>(slot->getChildByTag(kCountTag));
        // Leaving here skips the push_back below, so mItems stays empty for a festival that is not
        // held, whatever the player has obtained.
        if (state != ComboState::kHeld)
        {
            setScale9SpriteFrameByName(frame, "frame_1.png");
            setSpriteFrameByName(picture, "icon_question.png");
            count->setVisible(false);
            continue;
        }
        if (i >= obtained.size())
        {
            // Cannot happen for a festival held through an offering; shown empty all the same.
            setScale9SpriteFrameByName(frame, "frame_1.png");
            setSpriteFrameByName(picture, "icon_question.png");
            count->setVisible(false);
            continue;
        }
        const CItemData item = CDatabase::sharedDatabaseItem()->getData(obtained[i]);
        setScale9SpriteFrameByName(frame, item.getFrameFileName(saved->isBonus(item.id)));
        setSpriteFrameByName(picture, item.getImageFileName());
        std::snprintf(text, sizeof text, "%u", saved->getStock(item.id));
        count->setString(text);
        count->setVisible(true);
        // Collects just the ids on show, in slot order and at most three, not the whole obtained
        // list.
        mItems.push_back(item.id);
    }
}

// --- CComboCell ---

CComboCell* CComboCell::create()
{
    return createAutoreleased<CComboCell>();
}

bool CComboCell::init()
{
    return initWithLayout("CComboCell");
}

void CComboCell::setup(const CComboData& combo)
{
    mpNode->setup(combo);
    mpNode->setCell(this);
    mCombo = combo;
}

void CComboCell::setEnabled(bool enabled)
{
    mEnabled = enabled;
    mpNode->getCover()->setVisible(!enabled);
}

// The cover that darkens or hides nothing but this row also marks a disabled one, so clearing the
// highlight of a disabled row would make it look enabled. The table callbacks avoid this by going
// through choosableCell first.
void CComboCell::setHighlighted(bool highlighted)
{
    mpNode->getCover()->setVisible(highlighted);
}

// --- CComboWindowLayer ---

bool CComboWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target == this)
    {
        assignFrameMember(name, node);
    }
    return true;
}

layoutreader::SEL_ControlHandler CComboWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                               const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CComboWindowLayer::onSortButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CComboWindowLayer::onCloseButtonPushed);
    return nullptr;
}

// Creates the table once the layout is loaded, because its width comes from mpWindowLayer. It has
// no rows until setup fills mComboList.
void CComboWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    listenInsideFrame(true);
    mpTableView = engine::extension::TableView::create(
        this, engine::Size(mpWindowLayer->getContentSize().width, kViewHeight));
    mpTableView->setDelegate(this);
    mpTableView->setAnchorPoint(engine::Vec2::ZERO);
    mpTableView->setPosition(engine::Vec2(0.0f, kViewBottom));
    // Puts index 0 at the top, so the first entry of the sorted list is the first one read.
    mpTableView->setVerticalFillOrder(engine::extension::TableView::VerticalFillOrder::TOP_DOWN);
    mpWindowLayer->addChild(mpTableView, kTableZ);
    // The band under the list, down to the frame's rim.
    CScrollMark::createUnder(mpTableView, kViewBottom - 12.0f);
}

// Fetches the list anew and returns to number order, dropping a sort chosen earlier. The table
// pointer may be null here without harm, as changeSort tests it.
void CComboWindowLayer::setup()
{
    mComboList = CDatabase::sharedDatabaseCombo()->getDataList();
    changeSort(kSortNo);
}

// The sort buttons' tags are the Sort values, so the values must stay consecutive from kSortNo to
// kSortState and match the layout. The button of the current sort is disabled, which marks it and
// keeps it from being pushed again.
void CComboWindowLayer::changeSort(Sort sort)
{
    for (int tag = kSortNo; tag <= kSortState; ++tag)
    {
        if (auto* button = dynamic_cast<engine::extension::ControlButton*>(mpWindowLayer->getChildByTag(tag)))
        {
            button->setEnabled(tag != sort);
        }
    }
    // Each comparison falls back on the number, so with distinct numbers the result does not
    // depend on the sort used before.
    switch (sort)
    {
    case kSortRate:
        std::stable_sort(mComboList.begin(), mComboList.end(),
                         [](const CComboData& a, const CComboData& b)
                         { return heldFirstBy(a, b, [](const CComboData& c) { return c.rate; }); });
        break;
    case kSortTime:
        std::stable_sort(mComboList.begin(), mComboList.end(),
                         [](const CComboData& a, const CComboData& b)
                         { return heldFirstBy(a, b, [](const CComboData& c) { return c.baseTime; }); });
        break;
    case kSortState:
        std::stable_sort(mComboList.begin(), mComboList.end(),
                         [](const CComboData& a, const CComboData& b)
                         {
                             const int rankA = stateRank(a);
                             const int rankB = stateRank(b);
                             return rankA != rankB ? rankA < rankB : a.no < b.no;
                         });
        break;
    default:
        std::stable_sort(mComboList.begin(), mComboList.end(),
                         [](const CComboData& a, const CComboData& b) { return a.no < b.no; });
        break;
    }
    // Rows are filled by index, so after reordering the visible cells would show the old order
    // until a reload.
    if (mpTableView != nullptr)
    {
        mpTableView->reloadData();
    }
}

void CComboWindowLayer::onSortButtonPushed(engine::Ref* sender,
                                           engine::extension::Control::EventType /*event*/)
{
    auto* button = dynamic_cast<engine::Node*>(sender);
    // The tag range is tested before the cast below, so a sender with some other tag cannot reach
    // changeSort.
    if (!mReady || button == nullptr || button->getTag() < kSortNo || button->getTag() > kSortState)
    {
        return;
    }
    playSE(SoundEffect::kClick);
    changeSort(static_cast<Sort>(button->getTag()));
}

engine::Size CComboWindowLayer::cellSizeForTable(engine::extension::TableView* /*table*/)
{
    return engine::Size(mpWindowLayer->getContentSize().width, kCellHeight);
}

ssize_t CComboWindowLayer::numberOfCellsInTableView(engine::extension::TableView* /*table*/)
{
    return static_cast<ssize_t>(mComboList.size());
}

engine::extension::TableViewCell* CComboWindowLayer::tableCellAtIndex(engine::extension::TableView* table,
                                                                      ssize_t index)
{
    CComboCell* cell = CComboCell::dequeueOrCreate(table);
    // An index outside the list gives back the cell without filling it, and a failed creation
    // gives null.
    if (cell == nullptr || index < 0 || static_cast<size_t>(index) >= mComboList.size())
    {
        return cell;
    }
    const CComboData& combo = mComboList[static_cast<size_t>(index)];
    cell->setup(combo);
    // Has to be set on each fill, since a reused cell keeps the flag of its former row. It also
    // resets the cover, removing a highlight left from before.
    cell->setEnabled(stateOf(combo) == ComboState::kHeld);
    cell->setWindow(mpWindow);
    return cell;
}

// The one test behind touch, highlight and unhighlight: the row must be enabled, which means held,
// and the layer selectable. It gives null otherwise, so without a callback the list can be read
// but its rows don't react.
CComboCell* CComboWindowLayer::choosableCell(engine::extension::TableViewCell* cell) const
{
    auto* row = dynamic_cast<CComboCell*>(cell);
    return row != nullptr && row->isEnabled() && mSelectable ? row : nullptr;
}

void CComboWindowLayer::tableCellTouched(engine::extension::TableView* /*table*/,
                                         engine::extension::TableViewCell* cell)
{
    if (CComboCell* row = choosableCell(cell); row != nullptr && mpWindow != nullptr)
    {
        mpWindow->onCellTouched(row->getItems());
    }
}

void CComboWindowLayer::tableCellHighlight(engine::extension::TableView* /*table*/,
                                           engine::extension::TableViewCell* cell)
{
    if (CComboCell* row = choosableCell(cell))
    {
        row->setHighlighted(true);
    }
}

void CComboWindowLayer::tableCellUnhighlight(engine::extension::TableView* /*table*/,
                                             engine::extension::TableViewCell* cell)
{
    if (CComboCell* row = choosableCell(cell))
    {
        row->setHighlighted(false);
    }
}

// --- CComboWindow ---

CComboWindow* CComboWindow::create()
{
    return make();
}

// The layout must load first, because mpLayer is used right after it without a null test.
bool CComboWindow::init()
{
    if (!initWithLayout("CComboWindow", true))
    {
        return false;
    }
    mpLayer->setup();
    return true;
}

// Lets an existing window take in changed savedata without being built again; init has already
// done this once.
void CComboWindow::setup()
{
    mpLayer->setup();
}

void CComboWindow::setCallback(Callback callback)
{
    mCallback = std::move(callback);
    // Tests the member, since the parameter has been moved from. Passing an empty callback
    // therefore turns selection off again.
    mpLayer->setSelectable(static_cast<bool>(mCallback));
}

void CComboWindow::onCellTouched(const std::vector<unsigned>& itemIds)
{
    if (mCallback)
    {
        // A copy: the callback closes this window.
        const Callback callback = mCallback;
        // The window may be gone when this returns, so no member may be used after it.
        callback(itemIds);
    }
}
