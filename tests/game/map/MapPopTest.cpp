/*
 * Exercises the small pops that open over the map: their texts, layout and drawn pixels, and which
 * touches they keep from the field. Each test places a pop through the fixture and fills it, and
 * most then show it and wait for it to open before they tap. The fixture's scene records the
 * outcome in running counts of field touches and a list of cost actions, so later checks build on
 * earlier taps. Save data is written before the pop is filled, and expected values come from the
 * game's database or from literals.
 */
#include "MapTestSupport.h"

#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CIconPop.h"
#include "game/field/CInformationPops.h"
#include "game/field/CStaminaCostPop.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/ui/CValueIndicator.h"

namespace
{

class MapPopTest : public maptest::MapPopFixture
{
protected:
    // The first record of a table that satisfies the test (by id 1 upwards).
    template <class Record, class Table, class Test> static Record find(Table* table, Test test)
    {
        for (const Record& record : table->getDataList())
        {
            if (test(record))
                return record;
        }
        // With no match the caller gets a default record, which the cost test recognises by its id
        // 0.
        return Record();
    }

    // Only these four fields are set. cellWith(3, 1) is a cell with object type 3 and id 1 and no
    // gimmick, while cellWith(0, 0, 5) has gimmick type 5 and no object.
    static CMapData cellWith(uint32_t objectType, int32_t objectId, uint32_t gimmickType = 0)
    {
        CMapData cell;
        cell.id = 42;
        cell.objectType = objectType;
        cell.objectId = objectId;
        cell.gimmickType = gimmickType;
        return cell;
    }

    // Compares the drawn text and not a number, so the minus sign counts: a price reads "-20", but
    // nothing to pay reads "0" without a sign.
    static std::string cost(CStaminaCostPop* pop)
    {
        return pop->getBody()->getStaminaIndicator()->getValueLabel()->getString();
    }
};

TEST_F(MapPopTest, CostPopNamesTheActionAndItsCostByKind)
{
    CStaminaCostPop* pop = place(CStaminaCostPop::create());
    const CVillageData town = find<CVillageData>(CDatabase::sharedDatabaseVillage(), [](const CVillageData& v)
                                                 { return v.type == VillageKind::kTown; });
    const CVillageData village =
        find<CVillageData>(CDatabase::sharedDatabaseVillage(),
                           [](const CVillageData& v) { return v.type == VillageKind::kVillage; });
    const CPowerSpotData spot = CDatabase::sharedDatabasePowerSpot()->getDataList().front();
    // Stops here when the database has no such record, since the rows below would otherwise be
    // built from a blank one.
    ASSERT_NE(town.id, 0u);
    ASSERT_NE(village.id, 0u);

    struct Case
    {
        CostPopKind kind;
        CMapData cell;
        std::string title;
        std::string cost;
    };
    // The order of the rows matters. The last two expect the title that the gimmick type 7 row
    // left behind, and their cell carries gimmick type 3, which would give "融化" and "-9" if the
    // cell decided instead of the kind.
    const Case cases[] = {
        {CostPopKind::kVillage, cellWith(1, static_cast<int32_t>(town.id)), "再生镇",
         "-" + std::to_string(town.cost)},
        {CostPopKind::kVillage, cellWith(1, static_cast<int32_t>(village.id)), "再生村子",
         "-" + std::to_string(village.cost)},
        {CostPopKind::kPowerSpot, cellWith(2, static_cast<int32_t>(spot.id)), "再生遗迹",
         "-" + std::to_string(spot.cost)},
        {CostPopKind::kShrine, cellWith(3, 1), "再生神社", "-20"},
        {CostPopKind::kGimmick, cellWith(0, 0, 1), "破坏", "-3"},
        {CostPopKind::kGimmick, cellWith(0, 0, 2), "破坏", "-12"},
        {CostPopKind::kGimmick, cellWith(0, 0, 3), "融化", "-9"},
        {CostPopKind::kGimmick, cellWith(0, 0, 4), "融化", "-18"},
        {CostPopKind::kGimmick, cellWith(0, 0, 5), "冷冻", "-6"},
        {CostPopKind::kGimmick, cellWith(0, 0, 6), "冷冻", "-15"},
        {CostPopKind::kGimmick, cellWith(0, 0, 7), "打开", "0"},
        // No kind, or one the pop does not know: nothing to pay and the title stays.
        {CostPopKind::kNone, cellWith(0, 0, 3), "打开", "0"},
        {CostPopKind(9), cellWith(0, 0, 3), "打开", "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title + " kind " + std::to_string(unsigned(c.kind)));
        pop->setup(c.kind, c.cell);
        EXPECT_EQ(pop->getBody()->getTitleLabel()->getString(), c.title);
        EXPECT_EQ(cost(pop), c.cost);
        // The kind is kept as it was given, even the unknown value 9.
        EXPECT_EQ(pop->getKind(), c.kind);
        // Icon and number are centred on the holder.
        CStaminaIndicator* indicator = pop->getBody()->getStaminaIndicator();
        // The indicator's content starts at its own x 0, so moving it left by half its right edge
        // centres it: a right edge of 60 gives x -30 and a span from -30 to 30.
        EXPECT_FLOAT_EQ(indicator->getPositionX(), -0.5f * indicator->getRightEdge());
    }
    // Type 8 is one past the gimmick types in the table and must give an empty verb.
    EXPECT_EQ(CStaminaCostPop::getActionVerb(8), "");
}

TEST_F(MapPopTest, ATapOnTheShownCostPopActsAtOnceAndNeverReachesTheField)
{
    CStaminaCostPop* pop = place(CStaminaCostPop::create());
    // Filling the pop does not show it; it stays hidden until show().
    pop->setup(CostPopKind::kShrine, cellWith(3, 1));

    // Hidden: the touch on its area goes to the field.
    tap(kPopX, kPopY + 70.0f);
    EXPECT_TRUE(scene->costKinds.empty());
    EXPECT_EQ(scene->fieldBegan, 1);
    EXPECT_EQ(scene->fieldEnded, 1);

    pop->show();
    EXPECT_TRUE(pop->getBody()->isVisible());
    // The body is visible at once, but it reaches full scale only after the opening has run.
    wait(0.25f);
    EXPECT_FLOAT_EQ(pop->getBody()->getScale(), 1.0f);

    // A touch that starts beside the frame is not claimed, even when it moves onto it.
    down(kPopX + 200.0f, kPopY + 70.0f);
    move(kPopX, kPopY + 70.0f);
    up(kPopX, kPopY + 70.0f);
    EXPECT_TRUE(scene->costKinds.empty());
    // The counts run through the whole test: one touch from the tap on the hidden pop, and this
    // one that began beside the frame.
    EXPECT_EQ(scene->fieldBegan, 2);
    EXPECT_EQ(scene->fieldMoved, 1);

    // The action runs when the finger goes down (the map scene then hides its pops); moves and end stay with
    // the pop.
    scene->onCost = [pop] { pop->hide(); };
    down(kPopX, kPopY + 70.0f);
    // Checked before the finger lifts, which proves that the action belongs to the touch's
    // beginning.
    EXPECT_EQ(scene->costKinds, std::vector<CostPopKind>{CostPopKind::kShrine});
    EXPECT_FALSE(pop->getBody()->isVisible());
    // The pop is already hidden here, yet it still owns this touch. If hiding gave up the claim,
    // the field would receive a move and an end without a beginning.
    move(kPopX + 40.0f, kPopY + 70.0f);
    up(kPopX + 40.0f, kPopY + 70.0f);
    EXPECT_EQ(scene->fieldBegan, 2);
    EXPECT_EQ(scene->fieldMoved, 1);
    EXPECT_EQ(scene->fieldEnded, 2);

    // Hidden again: its area belongs to the field.
    tap(kPopX, kPopY + 70.0f);
    EXPECT_EQ(scene->costKinds.size(), 1u);
    EXPECT_EQ(scene->fieldBegan, 3);
}

TEST_F(MapPopTest, PowerSpotPopTellsWhetherItsAbilityWaits)
{
    CPowerSpotPop* pop = place(CPowerSpotPop::create());
    // Every spot revived and the top rank: some spot's ability can then be unlocked.
    CSavedataUtility::sharedSavedataUser()->setRank(9);
    // A local copy that must outlive match, which points into it.
    const std::vector<CPowerSpotData> spots = CDatabase::sharedDatabasePowerSpot()->getDataList();
    for (const CPowerSpotData& spot : spots)
    {
        CSavedataUtility::sharedSavedataPowerSpot()->setEnabled(spot.id, true);
    }
    // Read after the rank and the spots are set, because both decide what can be unlocked. The
    // list is a snapshot, so unlocking upgrades while looping over it below is fine.
    const std::vector<CUpgradeData> available = save()->getAvailableUpgrades();
    const CPowerSpotData* match = nullptr;
    for (const CPowerSpotData& spot : spots)
    {
        for (const CUpgradeData& upgrade : available)
        {
            // The loops run on after a hit, so the null check is what keeps the first match.
            if (upgrade.kind == spot.ability && match == nullptr)
                match = &spot;
        }
    }
    ASSERT_NE(match, nullptr) << "no power spot whose ability can be unlocked";

    pop->setup(match->id);
    EXPECT_EQ(pop->getSpotId(), match->id);
    EXPECT_EQ(pop->getBody()->getNameLabel()->getString(), "【" + match->name + "】");
    EXPECT_EQ(pop->getBody()->getUpgradeLabel()->getString(), "能力未解放");
    EXPECT_EQ(pop->getBody()->getUpgradeLabel()->getColor(), engine::Color3B(255, 0, 0));

    // Unlocks each listed upgrade of this kind, not just the first, before the pop is filled again
    // to pick up the new state.
    for (const CUpgradeData& upgrade : available)
    {
        if (upgrade.kind == match->ability)
            save()->unlockUpgrade(upgrade.id);
    }
    pop->setup(match->id);
    EXPECT_EQ(pop->getBody()->getUpgradeLabel()->getString(), "能力已解放");
    EXPECT_EQ(pop->getBody()->getUpgradeLabel()->getColor(), engine::Color3B(0, 0, 255));

    // A tap is swallowed and does nothing else.
    pop->show();
    wait(0.25f);
    tap(kPopX, kPopY + 70.0f);
    EXPECT_EQ(scene->fieldBegan, 0);
    EXPECT_TRUE(pop->getBody()->isVisible());
}

TEST_F(MapPopTest, VillagePopCentresTheItemIconsOfTheVillage)
{
    CVillagePop* pop = place(CVillagePop::create());
    const CVillageData town = find<CVillageData>(CDatabase::sharedDatabaseVillage(), [](const CVillageData& v)
                                                 { return v.type == VillageKind::kTown; });
    const CVillageData village = find<CVillageData>(
        CDatabase::sharedDatabaseVillage(), [](const CVillageData& v)
        { return v.type == VillageKind::kVillage && v.id != CSavedataUtility::kStartVillageId; });
    CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();

    struct Case
    {
        // Points at the records found above, which live until the end of the test.
        const CVillageData* record;
        unsigned level;
        std::vector<float> xs;
    };
    // Icons stand 50 apart around x 0: two sit at -25 and 25, three at -50, 0 and 50. The last row
    // repeats level 0 after three icons, so icons left over from an earlier setup or a balloon
    // that does not shrink back would fail.
    const Case cases[] = {
        {&village, 0, {}},
        {&village, 1, {0.0f}},
        {&town, 1, {0.0f}},
        {&town, 2, {-25.0f, 25.0f}},
        {&town, 4, {-50.0f, 0.0f, 50.0f}},
        {&village, 0, {}},
    };
    const engine::Node* layer = pop->getBody()->getLayer();
    // Taken before the first setup, so each case is measured against the same tail position
    // however tall the balloon becomes.
    const float tailY = layer->getPositionY();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record->name + " level " + std::to_string(c.level));
        villages->setLevel(c.record->id, c.level);
        pop->setup(c.record->id);
        EXPECT_EQ(pop->getBody()->getNameLabel()->getString(), "【" + c.record->name + "】");
        EXPECT_EQ(pop->getBody()->getBoardLabel()->getString(), c.record->board);
        const auto& icons = pop->getBody()->getItemNode()->getChildren();
        // Must stop the test on a mismatch, as the loop below indexes xs by the icon count.
        ASSERT_EQ(icons.size(), c.xs.size());
        for (size_t i = 0; i < icons.size(); ++i)
        {
            EXPECT_FLOAT_EQ(icons.at(i)->getPositionX(), c.xs[i]);
            EXPECT_FLOAT_EQ(icons.at(i)->getScale(), 2.0f);
        }

        // The balloon holds its content and no empty row: the drawn frame is the layer's size, the tail
        // stays on the village, and under the signboard line there is an item row only when items show.
        const engine::Node* frame = nullptr;
        for (const engine::Node* child : layer->getChildren())
        {
            if (dynamic_cast<const engine::ui::Scale9Sprite*>(child) != nullptr)
                frame = child;
        }
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(frame->getContentSize().height, layer->getContentSize().height);
        EXPECT_FLOAT_EQ(layer->getPositionY(), tailY);
        const engine::Label* name = pop->getBody()->getNameLabel();
        const engine::Label* board = pop->getBody()->getBoardLabel();
        EXPECT_LE(name->getBoundingBox().getMaxY(), layer->getContentSize().height);
        const float underBoard = board->getBoundingBox().getMinY();
        // Without items the signboard line ends at most 16 above the balloon's bottom; with items
        // it ends at 56 or higher, leaving at least 40 more for the icons.
        if (c.xs.empty())
            EXPECT_LE(underBoard, 16.0f) << "an empty row under the signboard line";
        else
            EXPECT_GE(underBoard, 56.0f) << "no room for the item row";
    }
}

// The village pop is read and then tapped away; the tap stays with the pop, and once it is gone the place
// belongs to the field again.
TEST_F(MapPopTest, ATapOnTheVillagePopClosesItWithoutReachingTheField)
{
    CVillagePop* pop = place(CVillagePop::create());
    pop->setup(CSavedataUtility::kStartVillageId);
    pop->show();
    wait(0.3f);
    ASSERT_TRUE(pop->getBody()->isVisible());
    // Counted after the pop has opened, so the checks below see only the two taps.
    const int fieldBefore = scene->fieldBegan;
    tap(kPopX, kPopY + 60.0f);
    EXPECT_FALSE(pop->getBody()->isVisible());
    EXPECT_EQ(scene->fieldBegan, fieldBefore) << "the closing tap went on to the map";
    tap(kPopX, kPopY + 60.0f);
    EXPECT_EQ(scene->fieldBegan, fieldBefore + 1);
}

TEST_F(MapPopTest, BoardAndBubbleGoAfterTheirTimeOrAtATap)
{
    struct Case
    {
        // Also selects the pop: 3 seconds means the board, 2 seconds the character's bubble.
        float life;
        bool tapped;
    };
    for (const Case& c : {Case{3.0f, false}, Case{3.0f, true}, Case{2.0f, false}, Case{2.0f, true}})
    {
        SCOPED_TRACE(std::to_string(c.life) + (c.tapped ? " tapped" : " timed"));
        engine::Node* pop = nullptr;
        if (c.life == 3.0f)
        {
            CBoardPop* board = place(CBoardPop::create());
            board->setup("古井", "井水清凉。");
            EXPECT_EQ(board->getBody()->getNameLabel()->getString(), "【古井】");
            EXPECT_EQ(board->getBody()->getTextLabel()->getString(), "井水清凉。");
            board->show();
            pop = board;
        }
        else
        {
            CCharacterMessagePop* bubble = place(CCharacterMessagePop::create());
            bubble->setMessage("你好呀！");
            EXPECT_EQ(bubble->getBody()->getMessageLabel()->getString(), "你好呀！");
            bubble->show();
            pop = bubble;
        }
        // These pops remove themselves from their parent, which may drop the last reference.
        // Holding one keeps the getParent() calls below valid.
        pop->retain();
        const int fieldBefore = scene->fieldBegan;
        if (c.tapped)
        {
            wait(0.3f);
            tap(kPopX, kPopY + 60.0f);
            EXPECT_EQ(pop->getParent(), nullptr);
            EXPECT_EQ(scene->fieldBegan, fieldBefore) << "the tap stays with the pop";
        }
        else
        {
            // Stops 6 frames short of the end at 60 frames a second: 174 frames for 3 seconds, 114
            // for 2. The pop must still be there, and the 0.2 seconds that follow carry it past
            // its time.
            app->stepFrames(static_cast<int>(c.life * 60.0f) - 6);
            EXPECT_EQ(pop->getParent(), field);
            wait(0.2f);
            EXPECT_EQ(pop->getParent(), nullptr);
        }
        // Lets the frames after the removal run while the reference is still held, then gives it
        // back.
        frames(2);
        pop->release();
    }
}

} // namespace

namespace
{

// The balloon draws at its layout size on the screen although the field is drawn 4 times larger: its white
// inside shows where the layout puts it, and nothing shows while it is hidden.
TEST_F(MapPopTest, TheCostPopDrawsItsBalloonAtLayoutSizeOverTheCell)
{
    CStaminaCostPop* pop = place(CStaminaCostPop::create());
    pop->setup(CostPopKind::kShrine, cellWith(3, 1));
    // Pixels are read from what was drawn, so frames must pass first. The point (20, 20) serves as
    // the background sample.
    frames(2);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(230, 472), app->pixelAt(20, 20))) << "hidden: nothing drawn";

    pop->show();
    wait(0.3f);
    // The frame spans x 220..420, y 422..526; its inside is white next to the left edge, and the screen
    // beside it keeps the background.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(230, 472), {255, 255, 255, 255}));
    // This point lies 10 inside the right edge and 18 inside the edge at y 422; white or the pale
    // tint is accepted there.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(410, 440), {255, 255, 255, 255}) ||
                qxtest::PixelNear(app->pixelAt(410, 440), {232, 224, 240, 255}));
    // 20 beside the left edge. Drawn 4 times larger, the 200 wide frame would span x -80 to 720
    // around its centre and cover this point.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(200, 472), app->pixelAt(20, 20)));
}

} // namespace
