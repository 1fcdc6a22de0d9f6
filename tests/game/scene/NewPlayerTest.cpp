// The first minutes of a new player, by touch alone: wherever the game shows a tap hint the player taps
// exactly where it points (its place read from the node tree), taps nothing the game did not ask for, never
// scrolls the map, and reads every talk with its next button. A chapter fails when a step needs a tap no
// hint showed, when a tap at the hint does nothing, or when what a talk says of the game's state is not so.
// Each chapter starts from a save the game's own calls made.
#include "PlaythroughPlayer.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CTutorialArrow.h"

#include <algorithm>
#include <optional>

namespace
{

class NewPlayerTest : public scenetest::Playthrough
{
protected:
    // The hint on screen: its fingertip (where it points) and the middle of its picture, in world points.
    struct Hint
    {
        engine::Vec2 tip;
        engine::Vec2 body;
    };
    static std::optional<Hint> shownHint()
    {
        CTutorialArrow* arrow = shownInRunning<CTutorialArrow>();
        if (arrow == nullptr || arrow->getSprite() == nullptr || !arrow->getSprite()->isVisible())
            return std::nullopt;
        const engine::Vec2 picture = arrow->getSprite()->getPosition();
        return Hint{arrow->convertToWorldSpace(picture + CTutorialArrow::tipOffset()),
                    arrow->convertToWorldSpace(picture)};
    }
    static bool talkOrMessageShown()
    {
        return shownInRunning<CTalkWindow>() != nullptr || shownInRunning<CMessageWindow>() != nullptr ||
               shownInRunning<CLevelUpWindow>() != nullptr;
    }
    // Reads what the game says until it shows a hint and asks for nothing else; false when no hint came.
    bool readUntilHint(int frames = 30 * 60)
    {
        return playOn([] { return !talkOrMessageShown() && shownHint().has_value(); }, "", frames);
    }

    // The part of the screen where the map shows at the start: above its bottom edge, below the HUD's top
    // row (136 points, and the banner above it), within the design width.
    static constexpr float kHudTopRow = 136.0f;
    static bool inMapView(const engine::Vec2& point)
    {
        const float top = getWindowHeight() - kHudTopRow - 100.0f;
        return point.x > 0.0f && point.x < getDesignWidth() && point.y > CFieldMap::kBottomLimit &&
               point.y < top;
    }
    static engine::Vec2 screenOf(const CMapData& cell)
    {
        return mapScene()->getFieldMap()->getCellWorldPosition(cell);
    }
    static CMapData cellAt(const engine::Vec2& point)
    {
        CMapData cell;
        mapScene()->getFieldMap()->findCellAt(point, cell);
        return cell;
    }
    // The map has not moved from where it opens.
    static bool atStartPosition()
    {
        return mapScene()->getFieldMap()->getTiledMap()->getPosition() ==
               engine::Vec2(0.0f, CFieldMap::kBottomLimit);
    }
    // The greenable desert cell on screen nearest the start village.
    static CMapData desertInView()
    {
        const CMapData village =
            findCell([](const CMapData& c) { return c.objectType == 1 && c.objectId == 67; });
        CMapData best;
        float bestDistance = 1e9f;
        for (const CMapData& cell : mapData()->getAllMapData())
        {
            if (!cell.isLand || isGreen(cell) || !save()->canGreen(cell) || save()->isGimmickActive(cell) ||
                !inMapView(screenOf(cell)))
                continue;
            const float distance = cell.gridPoint.distance(village.gridPoint);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = cell;
            }
        }
        return best;
    }
    // Reads on until nothing asks for the player, looking at the screen on every frame.
    bool readAll(const std::function<void()>& look)
    {
        int calm = 0;
        return playOn(
            [&]
            {
                look();
                auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene());
                const bool asking = scene == nullptr || scene->isCelebrationBusy() || talkOrMessageShown() ||
                                    shownInRunning<CNewComboWindow>() != nullptr;
                calm = asking ? 0 : calm + 1;
                return calm >= 20;
            },
            "", 30 * 120);
    }
    using Playthrough::readAll;

    // The note the guide leaves on screen covers none of these cells.
    static void expectTheNoteClearOf(const std::vector<CMapData>& cells)
    {
        CInstantMessageWindow* note = shownInRunning<CInstantMessageWindow>();
        ASSERT_NE(note, nullptr) << "the guide left no note";
        ASSERT_NE(note->getBackground(), nullptr);
        const engine::Rect box =
            RectApplyTransform(engine::Rect(engine::Vec2::ZERO, note->getBackground()->getContentSize()),
                               note->getBackground()->getNodeToWorldTransform());
        const float half = mapScene()->getFieldMap()->getTiledMap()->getTileSize().width *
                           mapScene()->getFieldMap()->getTiledMap()->getScale() / 2.0f;
        for (const CMapData& cell : cells)
        {
            const engine::Vec2 at = screenOf(cell);
            EXPECT_FALSE(box.intersectsRect(engine::Rect(at.x - half, at.y - half, 2 * half, 2 * half)))
                << "the note covers cell " << cell.id << " at (" << at.x << ", " << at.y << ")";
        }
    }

    void tapAt(const engine::Vec2& point)
    {
        tap(point.x, point.y);
        app->stepFrames(2, kStep);
    }
};

TEST_F(NewPlayerTest, ANewGodIsNamedAndTheTemplesHintOpensTheMapWithTheVillageAndTheFirstHintInView)
{
    launch();
    ASSERT_NE(reachReady<CTitleScene>(), nullptr);
    tap(320.0f, 220.0f); // the title's start
    ASSERT_TRUE(playUntil<CNameEntryScene>("", 300));
    ASSERT_TRUE(playUntil<CTempleScene>("星野", 60 * 240));

    // The guide's welcome ends with a hint at the map button; the hint's tip is where the player taps.
    ASSERT_TRUE(readUntilHint()) << "the temple asks for nothing the player can see";
    tapAt(shownHint()->tip);
    ASSERT_TRUE(playUntil<CMapScene>("", 600)) << "the temple's hint did not lead to the map";

    // The guide asks for the desert around the village: the village and the first marked cell are in view
    // where the map opens, and the hint points at that cell.
    ASSERT_TRUE(readUntilHint()) << "the map asks for a tap but shows no hint";
    EXPECT_TRUE(atStartPosition());
    for (const CMapData& part : mapData()->getObjectMapData(1, 67, false))
    {
        EXPECT_TRUE(inMapView(screenOf(part))) << "start village cell " << part.id << " out of view";
    }
    const CMapData first = findCell([](const CMapData& c) { return c.flagType == 5 && c.flagNo == 1; });
    EXPECT_EQ(cellAt(shownHint()->tip).id, first.id) << "the hint's tip is not on the first marked cell";
    EXPECT_TRUE(inMapView(shownHint()->tip));

    // The guide's note that follows the talk stays a while: it covers neither the village nor any cell the
    // tutorial marks.
    std::vector<CMapData> kept = mapData()->getObjectMapData(1, 67, false);
    for (const CMapData& cell : mapData()->getAllMapData())
    {
        if (cell.flagType == 5)
            kept.push_back(cell);
    }
    expectTheNoteClearOf(kept);
}

TEST_F(NewPlayerTest, EveryMarkedCellIsGreenedByATapWhereTheHintPointsAndARefusedTapAnswersOnItsCell)
{
    ASSERT_NE(newGameAtTheTemple(), nullptr);
    ASSERT_TRUE(readUntilHint());
    tapAt(shownHint()->tip);
    ASSERT_TRUE(playUntil<CMapScene>("", 600));
    CSavedataUser* user = save()->getSavedataUser();
    CFieldMap* field = mapScene()->getFieldMap();

    for (unsigned step = user->getStep(); step <= 10; step = user->getStep())
    {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(readUntilHint()) << "the guide waits for a tap it shows no hint for";
        const Hint hint = *shownHint();
        const CMapData marked =
            findCell([step](const CMapData& c) { return c.flagType == 5 && c.flagNo == int32_t(step + 1); });
        ASSERT_TRUE(inMapView(hint.tip)) << "the hint is off the map's view";
        ASSERT_EQ(cellAt(hint.tip).id, marked.id) << "the hint's tip is not on the cell it means";
        ASSERT_EQ(cellAt(hint.body).id, marked.id) << "the hint's picture stands off its cell";

        if (step == 0)
        {
            // A tap on desert the guide did not point at greens nothing but answers on that cell at once.
            const CMapData other = findCell(
                [](const CMapData& c)
                {
                    return c.isLand && c.flagType != 5 && !isGreen(c) && save()->canGreen(c) &&
                           !save()->isGimmickActive(c) && inMapView(screenOf(c));
                });
            ASSERT_NE(other.id, 0u);
            tapAt(screenOf(other));
            EXPECT_FALSE(isGreen(other));
            engine::Node* cue = field->getEffectLayer()->getChildByTag(CFieldMap::kRefusedTag);
            ASSERT_NE(cue, nullptr) << "a refused tap gave no answer";
            EXPECT_EQ(cellAt(field->getEffectLayer()->convertToWorldSpace(cue->getPosition())).id, other.id);
        }

        // Once on the picture of the hand itself, otherwise on its fingertip; the tap comes as soon as the
        // hint shows, right after the last greening.
        tapAt(step == 1 ? hint.body : hint.tip);
        ASSERT_TRUE(isGreen(marked)) << "a tap where the hint points did nothing";
        ASSERT_EQ(user->getStep(), step + 1);
        EXPECT_TRUE(atStartPosition()) << "the map moved";
    }
    ASSERT_TRUE(readAll());
    // The first level-up came on the way, and its window was closed by the player.
    EXPECT_EQ(save()->getLevelInfo().level, 2u);
    EXPECT_EQ(shownInRunning<CLevelUpWindow>(), nullptr);
    EXPECT_TRUE(user->isTutorialFlag(5)) << "the ruins' talk";
}

TEST_F(NewPlayerTest, TheRuinsTheGoddessesGiftAndAGoddessReleaseEndTheTutorialAndTheTempleIsOneTapAway)
{
    asTheMarkedCellsLeaveIt();
    if (HasFatalFailure())
        return;
    fromTheTitleToTheMap();
    if (HasFatalFailure())
        return;
    CSavedataUser* user = save()->getSavedataUser();
    ASSERT_TRUE(atStartPosition());

    // "Double-tap the ruins": the ruined village beside the last marked cell is in view.
    const CMapData ruin = ruinInReach();
    ASSERT_NE(ruin.id, 0u);
    ASSERT_TRUE(inMapView(screenOf(ruin))) << "the ruins the guide names are out of view";
    tapAt(screenOf(ruin));
    tapAt(screenOf(ruin));
    ASSERT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(ruin.objectId)));

    // The goddess's gift, then "hold the desert": a long press releases her energy.
    ASSERT_TRUE(playOn([user] { return user->isTutorialFlag(7); }, "", 30 * 20));
    ASSERT_TRUE(readAll());
    ASSERT_EQ(user->getGoddess(), 5u);
    const CMapData desert = desertInView();
    ASSERT_NE(desert.id, 0u);
    expectTheNoteClearOf({desert});
    const engine::Vec2 at = screenOf(desert);
    app->touchesBegan({{9, at.x, 960.0f - at.y}});
    app->stepFrames(150, kStep);
    app->touchesEnded({{9, at.x, 960.0f - at.y}});
    app->stepFrames(2, kStep);
    ASSERT_TRUE(isGreen(desert));
    EXPECT_EQ(user->getGoddess(), 4u) << "one release, four hearts left";

    // Greening on, a tap at a time on desert in view, until the guide's last talk. What it says of the
    // goddess's energy holds: four hearts are left.
    std::vector<std::string> lastTalk;
    auto listen = [&]
    {
        CTalkWindow* talk = shownInRunning<CTalkWindow>();
        if (talk != nullptr && lastTalk.empty() && user->isTutorialFlag(9))
        {
            for (const CTalkWindow::CMessageUnit& unit : talk->getSteps())
            {
                std::string text = unit.mText; // read as one line
                text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
                lastTalk.push_back(text);
            }
        }
    };
    for (int taps = 0; taps < 100 && !user->isTutorialFlag(9); ++taps)
    {
        ASSERT_TRUE(readAll(listen));
        if (user->isTutorialFlag(9))
            break;
        const CMapData next = desertInView();
        ASSERT_NE(next.id, 0u) << "no desert left in view";
        tapAt(screenOf(next));
    }
    ASSERT_TRUE(readAll(listen));
    ASSERT_FALSE(lastTalk.empty()) << "the tutorial's last talk never showed";
    for (const std::string& line : lastTalk)
    {
        EXPECT_EQ(line.find("已经用完"), std::string::npos)
            << "the talk says the energy is gone while " << user->getGoddess() << " hearts show: " << line;
    }
    EXPECT_GE(save()->getLevelInfo().level, 3u);

    // The HUD's buttons work again: the temple is one tap away.
    tapNode(mapScene()->getCockpit()->getLayer()->mpRightButton);
    EXPECT_TRUE(playUntil<CTempleScene>("", 600));
}

} // namespace
