// The screen checks, over every screen of the gallery's table: read from the live node tree and the rendered
// frame (the clock stopped while the frame is read, so a still is the same each time). A failure names the
// screen, the node and the figure.
#include "ScreenFrames.h"
#include "Screens.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/field/CFieldMap.h"
#include "game/field/CInformationPops.h"
#include "game/field/CMapButtons.h"
#include "game/field/CStaminaCostPop.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CMapScene.h"
#include "game/menu/CAchievementMenu.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CProgressBar.h"
#include "game/ui/CScrollMark.h"
#include "game/ui/CWindowBase.h"
#include "shell/platform/CAdView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace screens
{

namespace
{

// Checks that fail on defects another change mends, all in one place: the screen, the check and the
// defect. Such a check still runs; its failure marks the screen's case skipped with the defect named. A mark
// whose check holds fails the case, so that it goes once the defect is mended.
struct KnownFailure
{
    const char* screen;
    const char* check;
    const char* defect;
};
// None at present.
const std::vector<KnownFailure> kKnownFailures = {};

// What the game's own design draws on purpose though a check finds it: the screen, the check, what the
// finding names (its message begins so) and why. Such a finding neither fails nor skips the case; a mark
// whose finding no longer shows fails the case, so that the list says only what the screens draw.
struct ByDesign
{
    const char* screen;
    const char* check;
    const char* finding;
    const char* reason;
};
const std::vector<ByDesign> kByDesign = {
    {"world-map-new-game", "apart", "the restoring word and the player's figure",
     "the world map draws its restoring word over the player's figure, so the word reads on the area it "
     "names"},
    {"rewarded-video", "shows", "label",
     "the video's stand-in fills the screen over the temple and its HUD, as the video it stands for does"},
};

// What a screen's findings (check, message) come to under the marks: failures, known failures that skip
// the case when nothing else failed, and findings the design draws on purpose.
struct Verdict
{
    std::vector<std::string> failures;
    std::vector<std::string> known;
    std::vector<std::string> byDesign;
};

bool isByDesign(const std::string& screen, const std::pair<std::string, std::string>& finding,
                const ByDesign& mark)
{
    return screen == mark.screen && finding.first == mark.check && finding.second.rfind(mark.finding, 0) == 0;
}

Verdict judge(const std::string& screen, const std::vector<std::pair<std::string, std::string>>& findings,
              const std::vector<KnownFailure>& marks, const std::vector<ByDesign>& designs)
{
    Verdict verdict;
    std::vector<std::pair<std::string, std::string>> faults;
    for (const auto& finding : findings)
    {
        const auto design = std::find_if(designs.begin(), designs.end(), [&](const ByDesign& mark)
                                         { return isByDesign(screen, finding, mark); });
        if (design != designs.end())
            verdict.byDesign.push_back(finding.first + " (" + design->reason + "): " + finding.second);
        else
            faults.push_back(finding);
    }
    for (const auto& fault : faults)
    {
        const std::string& check = fault.first;
        const std::string& message = fault.second;
        const auto mark = std::find_if(marks.begin(), marks.end(),
                                       [&](const KnownFailure& known)
                                       { return screen == known.screen && check == known.check; });
        if (mark != marks.end())
            verdict.known.push_back(check + " (" + mark->defect + "): " + message);
        else
            verdict.failures.push_back(check + ": " + message);
    }
    for (const KnownFailure& mark : marks)
    {
        const bool failed = std::any_of(faults.begin(), faults.end(),
                                        [&](const auto& item) { return item.first == mark.check; });
        if (screen == mark.screen && !failed)
            verdict.failures.push_back(std::string(mark.check) + " now holds (" + mark.defect +
                                       " is mended): take its known-failure mark away");
    }
    for (const ByDesign& mark : designs)
    {
        const bool found = std::any_of(findings.begin(), findings.end(),
                                       [&](const auto& item) { return isByDesign(screen, item, mark); });
        if (screen == mark.screen && !found)
            verdict.failures.push_back(std::string(mark.check) + " no longer finds " + mark.finding + " (" +
                                       mark.reason + "): take its by-design mark away");
    }
    return verdict;
}

bool isShown(engine::Node* node)
{
    for (engine::Node* n = node; n != nullptr; n = n->getParent())
    {
        if (!n->isVisible())
            return false;
    }
    return node->getDisplayedOpacity() > 0;
}

bool isUnder(engine::Node* node, engine::Node* root)
{
    for (engine::Node* n = node; n != nullptr; n = n->getParent())
    {
        if (n == root)
            return true;
    }
    return false;
}

bool inWindow(engine::Node* node)
{
    for (engine::Node* n = node; n != nullptr; n = n->getParent())
    {
        if (dynamic_cast<CWindowBase*>(n) != nullptr)
            return true;
    }
    return false;
}

// What lies over every window by design: the platform's ad view over the game (its stand-ins) and the toast
// that says what just happened.
bool isOverlayByDesign(engine::Node* node)
{
    for (engine::Node* n = node; n != nullptr; n = n->getParent())
    {
        if (n->getName() == CAdView::kStandInName || dynamic_cast<CInstantMessageWindow*>(n) != nullptr)
            return true;
    }
    return false;
}

// The HUD's two bars where they show.
std::vector<Box> hudBars(CCockpit* hud)
{
    std::vector<Box> bars;
    if (hud == nullptr || hud->getLayer() == nullptr)
        return bars;
    for (engine::Node* bar :
         {hud->getLayer()->mpTopNode, hud->getLayer()->mpBottomBarNode, hud->getLayer()->mpBottomButtonNode})
    {
        if (bar != nullptr && isShown(bar))
            bars.push_back(worldBox(bar));
    }
    return bars;
}

struct Findings
{
    std::string screen;
    std::vector<std::pair<std::string, std::string>> items; // check, message

    void add(const std::string& check, const std::string& message) { items.emplace_back(check, message); }
};

std::string describe(engine::Node* node)
{
    std::ostringstream out;
    if (auto* label = dynamic_cast<engine::Label*>(node))
        out << "label \"" << label->getString() << "\"";
    else
        out << nodeClass(node);
    const Box box = worldBox(node);
    out << " at (" << int(box.x0) << ", " << int(box.y0) << ") " << int(box.width()) << " x "
        << int(box.height());
    return out.str();
}

// Whether a scrolled list's view shows any of the node (rows scrolled away are not on the screen).
bool inScrolledView(engine::Node* node)
{
    const Box box = worldBox(node);
    for (engine::Node* n = node->getParent(); n != nullptr; n = n->getParent())
    {
        if (auto* view = dynamic_cast<engine::extension::ScrollView*>(n))
        {
            const engine::Size size = view->getViewSize();
            const engine::Vec2 a = view->convertToWorldSpace(engine::Vec2::ZERO);
            const engine::Vec2 b = view->convertToWorldSpace(engine::Vec2(size.width, size.height));
            if (!Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}.overlaps(
                    box))
                return false;
        }
    }
    return true;
}

bool inScrollView(engine::Node* node)
{
    for (engine::Node* n = node->getParent(); n != nullptr; n = n->getParent())
    {
        if (dynamic_cast<engine::extension::ScrollView*>(n) != nullptr)
            return true;
    }
    return false;
}

// Every label that shows under root, in drawing order.
std::vector<engine::Label*> shownLabels(engine::Node* root)
{
    std::vector<engine::Label*> labels;
    for (engine::Node* node : drawingOrder(root))
    {
        auto* label = dynamic_cast<engine::Label*>(node);
        if (label != nullptr && isShown(label) && inScrolledView(label) &&
            label->getString().find_first_not_of(" \n\t") != std::string::npos)
            labels.push_back(label);
    }
    return labels;
}

// The nine-slice panel that bears the label: the smallest one under the window holding its ink's centre.
engine::Node* panelOf(engine::Node* label, const Box& ink, engine::Node* window)
{
    engine::Node* best = nullptr;
    float bestArea = 0.0f;
    for (engine::Node* node : drawingOrder(window))
    {
        if (dynamic_cast<engine::ui::Scale9Sprite*>(node) == nullptr || !isShown(node))
            continue;
        // A button's face bears its own title only; a badge may sit on its corner.
        engine::Node* button = node->getParent();
        if (dynamic_cast<engine::extension::ControlButton*>(button) != nullptr && !isUnder(label, button))
            continue;
        const Box box = worldBox(node);
        if (box.contains(ink.centreX(), ink.centreY()) && (best == nullptr || box.area() < bestArea))
        {
            best = node;
            bestArea = box.area();
        }
    }
    return best;
}

// The window's main panel: its largest nine-slice sprite that shows.
engine::Node* mainPanel(engine::Node* window)
{
    engine::Node* best = nullptr;
    for (engine::Node* node : drawingOrder(window))
    {
        if (dynamic_cast<engine::ui::Scale9Sprite*>(node) != nullptr && isShown(node) &&
            (best == nullptr || worldBox(node).area() > worldBox(best).area()))
            best = node;
    }
    return best;
}

// Whether a node of the window drawn after the label covers it.
bool coveredWithin(engine::Node* label, engine::Node* window)
{
    const std::vector<engine::Node*> order = drawingOrder(window);
    const auto at = std::find(order.begin(), order.end(), label);
    const Box box = worldBox(label);
    for (auto it = at == order.end() ? order.end() : std::next(at); it != order.end(); ++it)
    {
        if (!isUnder(*it, label) && isShown(*it) && worldBox(*it).holds(box, 1.0f))
            return true;
    }
    return false;
}

// The first shown label under root that reads `text`.
engine::Label* labelReading(engine::Node* root, const std::string& text)
{
    for (engine::Label* label : shownLabels(root))
    {
        if (label->getString() == text)
            return label;
    }
    return nullptr;
}

// What a list's row draws: its shown leaves together (a cell's own box holds the gap between rows too).
Box drawnBox(engine::Node* row)
{
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (engine::Node* node : drawingOrder(row))
    {
        if (node->getChildrenCount() > 0 || !isShown(node))
            continue;
        const Box leaf = worldBox(node);
        if (leaf.area() <= 0)
            continue;
        box = Box{std::min(box.x0, leaf.x0), std::min(box.y0, leaf.y0), std::max(box.x1, leaf.x1),
                  std::max(box.y1, leaf.y1)};
    }
    return box;
}

// The height of one line of the label's text, in its own units.
float lineHeight(engine::Label* text)
{
    if (text->getCommonLineHeight() > 0)
        return text->getCommonLineHeight();
    engine::Label* line =
        engine::Label::createWithSystemFont("国", text->getSystemFontName(), text->getSystemFontSize());
    return line != nullptr ? line->getContentSize().height : 0.0f;
}

// The rows of a list's content: its container's children, and each line of a text laid in it.
std::vector<Box> listRows(engine::extension::ScrollView* view)
{
    std::vector<Box> rows;
    for (engine::Node* child : view->getContainer()->getChildren())
    {
        if (!child->isVisible())
            continue;
        auto* text = dynamic_cast<engine::Label*>(child);
        const Box textBox = text != nullptr ? worldBox(text) : Box{};
        const float pitch = text != nullptr && text->getContentSize().height > 0
                                ? lineHeight(text) * textBox.height() / text->getContentSize().height
                                : 0.0f;
        const int lines = pitch > 0 ? static_cast<int>(std::lround(textBox.height() / pitch)) : 0;
        if (lines > 1)
        {
            const Box box = textBox;
            for (int line = 0; line < lines; ++line)
                rows.push_back(Box{box.x0, box.y1 - pitch * static_cast<float>(line + 1), box.x1,
                                   box.y1 - pitch * static_cast<float>(line)});
            continue;
        }
        const Box box = drawnBox(child);
        if (box.area() > 0)
            rows.push_back(box);
    }
    return rows;
}

// A text and a part of the screen drawn near it that must keep apart, so the text reads whole.
struct KeepApart
{
    std::string what;
    engine::Node* text;
    engine::Node* part;
};

class ScreenCheck : public Stage, public ::testing::WithParamInterface<const Screen*>
{
protected:
    engine::Scene* scene() { return engine::Director::getInstance()->getRunningScene(); }

    std::vector<KeepApart> apartPairs()
    {
        std::vector<KeepApart> pairs;
        CCockpit* hud = cockpit();
        CCockpitLayer* layer = hud != nullptr ? hud->getLayer() : nullptr;
        if (layer != nullptr)
            pairs.push_back({"the experience figure and its gauge", layer->mpExpLabel, layer->mpExpGauge});
        if (auto* map = dynamic_cast<CMapScene*>(scene());
            map != nullptr && layer != nullptr && map->getMissionButton() != nullptr)
        {
            pairs.push_back({"the trial banner's title and the guide's button",
                             labelReading(map->getMissionButton(), "女神的考验"), layer->mpRummyNode});
            pairs.push_back({"the trial's countdown and the guide's button",
                             map->getMissionButton()->getTimeLabel(), layer->mpRummyNode});
            pairs.push_back(
                {"the goddess's hearts and the trial banner", map->getMissionButton(), layer->mpGoddessNode});
        }
        for (engine::Node* node : drawingOrder(scene()))
        {
            if (auto* world = dynamic_cast<CWorldMapMenuLayer*>(node))
                pairs.push_back({"the restoring word and the player's figure", world->getRestoringLabel(),
                                 world->getPlayer()});
            if (auto* titles = dynamic_cast<CAchievementMenuLayer*>(node))
                pairs.push_back({"the titles' counter and their tabs", titles->getProgressLabel(),
                                 titles->getScreenLayer()});
        }
        return pairs;
    }

    // Each text's whole ink (the part hidden, in case it covers the text) at least two pixels from the
    // part's ink.
    void checkApart(Findings& findings)
    {
        for (const KeepApart& pair : apartPairs())
        {
            if (pair.text == nullptr || pair.part == nullptr || !isShown(pair.text) || !isShown(pair.part))
                continue;
            const Frame full = still(headless());
            pair.part->setVisible(false);
            const Frame withoutPart = still(headless());
            pair.text->setVisible(false);
            const Frame withoutBoth = still(headless());
            pair.text->setVisible(true);
            pair.part->setVisible(true);
            const Ink part = inkOf(full, withoutPart);
            const Ink text = inkOf(withoutPart, withoutBoth);
            if (part.pixels > 0 && text.pixels > 0 && text.box.overlaps(part.box, -2.0f))
                findings.add("apart",
                             pair.what + " touch: " + describe(pair.text) + " and " + describe(pair.part));
        }
    }

    void checkLabels(const Screen& screen, engine::Node* window, const Frame& full, Findings& findings)
    {
        // A talk or pop-up may lie over the HUD on purpose; a modal window's text must stay clear of it.
        const std::vector<Box> bars =
            window != nullptr && screen.modal ? hudBars(cockpit()) : std::vector<Box>();
        CCockpit* hud = cockpit();
        struct Inked
        {
            engine::Label* label;
            Box ink;
        };
        std::vector<Inked> inked;
        for (engine::Label* label : shownLabels(window != nullptr ? window : scene()))
        {
            const std::string name = describe(label);
            const Box box = worldBox(label);
            const Box screenBox{0, 0, 640, 960};
            if (!screenBox.overlaps(box))
                continue; // parked off the screen until it slides in
            if (!screenBox.holds(box, 0.5f) && !inScrollView(label))
                findings.add("on the screen", name + " reaches off the screen");
            label->setVisible(false);
            const Frame without = still(headless());
            label->setVisible(true);
            const Ink ink = inkOf(full, without);
            if (ink.pixels == 0)
            {
                // A window may cover its own labels on purpose (a lock over a choice); anything else
                // hides text the player should read. With no window up, nothing may cover the HUD.
                const bool hudAlone = window == nullptr && hud != nullptr && isUnder(label, hud->getLayer());
                if ((window != nullptr && !coveredWithin(label, window)) || hudAlone)
                    findings.add("shows", name + " draws no pixel: something covers it");
                continue;
            }
            inked.push_back({label, ink.box});
            if (ink.contrast < 3.0f)
            {
                std::ostringstream out;
                out << name << ": contrast " << ink.contrast << ":1 of its colour " << hex(ink.text) << " on "
                    << hex(ink.background);
                findings.add("contrast", out.str());
            }
            const bool inHud = hud != nullptr && isUnder(label, hud->getLayer()) && window == nullptr;
            if (!inHud)
            {
                for (const Box& bar : bars)
                {
                    if (bar.overlaps(ink.box))
                        findings.add("clear of the HUD", name + " lies under a HUD bar at y " +
                                                             std::to_string(int(bar.y0)) + ".." +
                                                             std::to_string(int(bar.y1)));
                }
            }
            if (window != nullptr && screen.modal)
            {
                engine::Node* panel = panelOf(label, ink.box, window);
                if (panel == nullptr)
                    findings.add("inside its panel", name + " lies on no panel of the window");
                else if (!worldBox(panel).holds(ink.box, 1.0f))
                    findings.add("inside its panel", name + " runs over the edge of " + describe(panel));
            }
        }
        for (std::size_t i = 0; i < inked.size(); ++i)
        {
            for (std::size_t j = i + 1; j < inked.size(); ++j)
            {
                if (inked[i].ink.overlaps(inked[j].ink, 1.0f))
                    findings.add("no overlap",
                                 describe(inked[i].label) + " and " + describe(inked[j].label) + " overlap");
            }
        }
    }

    // The bubbles a tap brings up over the field stand whole on the screen, clear of the HUD's bars and of
    // the map buttons that show.
    void checkPops(Findings& findings)
    {
        std::vector<std::pair<std::string, engine::Node*>> frames;
        std::vector<engine::Node*> buttons;
        for (engine::Node* node : drawingOrder(scene()))
        {
            if (dynamic_cast<engine::extension::ControlButton*>(node) != nullptr &&
                dynamic_cast<CMapButtonBase*>(node->getParent()) != nullptr && isShown(node))
                buttons.push_back(node);
            auto* field = dynamic_cast<CFieldMap*>(node);
            if (field == nullptr)
                continue;
            frames.emplace_back("CStaminaCostPop", field->getStaminaCostPop()->getBody()->getLayer());
            frames.emplace_back("CVillagePop", field->getVillagePop()->getBody()->getLayer());
            frames.emplace_back("CPowerSpotPop", field->getPowerSpotPop()->getBody()->getLayer());
            for (engine::Node* child : field->getBoardPopLayer()->getChildren())
            {
                if (auto* board = dynamic_cast<CBoardPop*>(child))
                    frames.emplace_back("CBoardPop", board->getBody()->getLayer());
            }
            for (engine::Node* child : field->getMessagePopLayer()->getChildren())
            {
                if (auto* words = dynamic_cast<CCharacterMessagePop*>(child))
                    frames.emplace_back("CCharacterMessagePop", words->getBody()->getLayer());
            }
        }
        const std::vector<Box> bars = hudBars(cockpit());
        for (const auto& [pop, frame] : frames)
        {
            if (frame == nullptr || !isShown(frame))
                continue;
            const Box box = worldBox(frame);
            std::ostringstream name;
            name << pop << "'s frame at (" << int(box.x0) << ", " << int(box.y0) << ") " << int(box.width())
                 << " x " << int(box.height());
            if (!Box{0, 0, 640, 960}.holds(box, 0.5f))
                findings.add("pop on the screen", name.str() + " reaches off the screen");
            for (const Box& bar : bars)
            {
                if (bar.overlaps(box))
                    findings.add("pop on the screen", name.str() + " lies under a HUD bar at y " +
                                                          std::to_string(int(bar.y0)) + ".." +
                                                          std::to_string(int(bar.y1)));
            }
            for (engine::Node* button : buttons)
            {
                if (worldBox(button).overlaps(box))
                    findings.add("pop on the screen", name.str() + " lies under " +
                                                          nodeClass(button->getParent()) + "'s " +
                                                          describe(button));
            }
        }
    }

    // A list at rest shows whole rows: its view's top and bottom edges cut none of them in two, unless the
    // list's scroll mark shows that it goes on.
    void checkWholeRows(Findings& findings)
    {
        const std::vector<engine::Node*> order = drawingOrder(scene());
        const auto marked = [&order](engine::extension::ScrollView* view)
        {
            return std::any_of(order.begin(), order.end(),
                               [view](engine::Node* node)
                               {
                                   auto* mark = dynamic_cast<CScrollMark*>(node);
                                   return mark != nullptr && mark->getView() == view && isShown(mark);
                               });
        };
        for (engine::Node* node : order)
        {
            auto* view = dynamic_cast<engine::extension::ScrollView*>(node);
            if (view == nullptr || !isShown(view) || view->getContainer() == nullptr)
                continue;
            const engine::Vec2 a = view->convertToWorldSpace(engine::Vec2::ZERO);
            const engine::Vec2 b = view->convertToWorldSpace(
                engine::Vec2(view->getViewSize().width, view->getViewSize().height));
            const float bottom = std::min(a.y, b.y);
            const float top = std::max(a.y, b.y);
            // Whatever the list shows of a row, a line of text shows whole or not at all.
            for (engine::Node* part : drawingOrder(view->getContainer()))
            {
                auto* text = dynamic_cast<engine::Label*>(part);
                if (text == nullptr || !isShown(text) || text->getString().empty() ||
                    text->getParent() == view->getContainer())
                    continue; // a text laid straight in the list is cut by lines, as rows below
                const Box box = worldBox(text);
                for (const float edge : {bottom, top})
                {
                    if (box.y0 < edge - 1.0f && box.y1 > edge + 1.0f)
                        findings.add("whole rows", "the " + std::string(edge == top ? "top" : "bottom") +
                                                       " edge of " + describe(view) + " cuts " +
                                                       describe(text));
                }
            }
            if (marked(view))
                continue;
            for (const Box& row : listRows(view))
            {
                for (const float edge : {bottom, top})
                {
                    if (row.y0 < edge - 1.0f && row.y1 > edge + 1.0f)
                    {
                        std::ostringstream out;
                        out << "the " << (edge == top ? "top" : "bottom") << " edge of " << describe(view)
                            << " cuts a row at y " << int(row.y0) << ".." << int(row.y1);
                        findings.add("whole rows", out.str());
                    }
                }
            }
        }
    }

    // The window alone (every node beside its line of parents hidden) against the whole screen, inside the
    // main panel: any difference is the scene showing through or drawing over it.
    void checkPanel(engine::Node* window, const Frame& full, Findings& findings)
    {
        engine::Node* panel = mainPanel(window);
        if (panel == nullptr)
        {
            findings.add("panel", nodeClass(window) + " draws no panel");
            return;
        }
        std::vector<engine::Node*> hidden;
        for (engine::Node* n = window; n->getParent() != nullptr; n = n->getParent())
        {
            for (engine::Node* sibling : n->getParent()->getChildren())
            {
                if (sibling != n && sibling->isVisible() && !isOverlayByDesign(sibling))
                {
                    sibling->setVisible(false);
                    hidden.push_back(sibling);
                }
            }
        }
        const Frame alone = still(headless());
        for (engine::Node* node : hidden)
            node->setVisible(true);
        Box inside = worldBox(panel);
        inside = Box{inside.x0 + 2, inside.y0 + 2, inside.x1 - 2, inside.y1 - 2};
        const Difference difference = differenceIn(full, alone, inside, hudBars(cockpit()));
        if (difference.pixels > 0)
        {
            std::ostringstream out;
            out << describe(panel) << ": " << difference.pixels
                << " pixels differ from the window alone, first at (" << difference.x << ", " << difference.y
                << ")";
            findings.add("opaque panel", out.str());
        }
        // Named: what of the scene draws after the window and over its panel.
        const std::vector<engine::Node*> order = drawingOrder(scene());
        auto last = std::find(order.begin(), order.end(), window);
        while (last != order.end() && std::next(last) != order.end() && isUnder(*std::next(last), window))
            ++last;
        CCockpit* hud = cockpit();
        for (auto it = last == order.end() ? order.end() : std::next(last); it != order.end(); ++it)
        {
            engine::Node* node = *it;
            if (!isShown(node) || (hud != nullptr && isUnder(node, hud)) || node->getChildrenCount() > 0 ||
                isOverlayByDesign(node))
                continue;
            const Box box = worldBox(node);
            if (box.area() > 0 && box.overlaps(inside))
            {
                findings.add("above the window", describe(node) + " draws over the window's panel");
                break;
            }
        }
    }

    // A window opened over another window's panel shades what of that panel it leaves in sight: a lower
    // window left as bright as before, its buttons beside the new one, reads as live and as one broken
    // window with the new one.
    void checkShade(engine::Node* window, Findings& findings)
    {
        engine::Node* top = mainPanel(window);
        if (top == nullptr)
            return;
        const Box topBox = worldBox(top);
        for (engine::Node* node : drawingOrder(scene()))
        {
            if (node == window)
                break;
            if (dynamic_cast<CWindowBase*>(node) == nullptr || !isShown(node) || isUnder(window, node))
                continue;
            engine::Node* lower = mainPanel(node);
            if (lower == nullptr)
                continue;
            const Box box = worldBox(lower);
            int beside = 0;
            for (int y = std::max(0, int(std::ceil(box.y0))); y < std::min(Frame::kHeight, int(box.y1)); ++y)
                for (int x = std::max(0, int(std::ceil(box.x0))); x < std::min(Frame::kWidth, int(box.x1));
                     ++x)
                    beside += topBox.contains(float(x), float(y)) ? 0 : 1;
            if (beside == 0)
                continue;
            const Frame with = still(headless());
            window->setVisible(false);
            const Frame without = still(headless());
            window->setVisible(true);
            const int shaded = differenceIn(with, without, box, {topBox}).pixels;
            if (shaded * 2 < beside)
                findings.add("shade", describe(lower) + " beside " + describe(top) + ": " +
                                          std::to_string(beside - shaded) + " of its " +
                                          std::to_string(beside) +
                                          " pixels in sight stay as bright as with the window closed");
        }
    }

    // A window over part of another window's or a menu's panel leaves nothing of what that panel holds in
    // sight beside it: a title or a button left showing there (shaded or not) reads as part of the window on
    // top, or as a second row of its buttons. Nor does a strip of another window's panel show beside it:
    // shaded or not, it reads as a ledge of the window on top. (A menu's frame all round a window is the
    // menu's backdrop, not a ledge.)
    void checkBeneath(engine::Node* window, const Frame& full, Findings& findings)
    {
        engine::Node* top = mainPanel(window);
        if (top == nullptr)
            return;
        const Box topBox = worldBox(top);
        CCockpit* hud = cockpit();
        std::vector<engine::Label*> seen;
        for (engine::Node* node : drawingOrder(scene()))
        {
            if (node == window)
                break;
            if (dynamic_cast<engine::ui::Scale9Sprite*>(node) == nullptr || !isShown(node) ||
                node->getParent() == nullptr ||
                dynamic_cast<engine::extension::ControlButton*>(node->getParent()) != nullptr ||
                (hud != nullptr && isUnder(node, hud->getLayer())))
                continue;
            const Box lower = worldBox(node);
            if (!lower.overlaps(topBox, 8.0f) || topBox.holds(lower, 1.0f))
                continue;
            if (inWindow(node))
            {
                node->setVisible(false);
                const Frame withoutPanel = still(headless());
                node->setVisible(true);
                const Difference strip = differenceIn(full, withoutPanel, lower, {topBox});
                if (strip.pixels > 0)
                    findings.add("nothing beneath beside it",
                                 describe(node) + " shows " + std::to_string(strip.pixels) +
                                     " pixels beside " + describe(top) + ", first at (" +
                                     std::to_string(strip.x) + ", " + std::to_string(strip.y) + ")");
            }
            for (engine::Label* label : shownLabels(node->getParent()))
            {
                const Box box = worldBox(label);
                if (!lower.overlaps(box) || topBox.holds(box, 1.0f) ||
                    std::find(seen.begin(), seen.end(), label) != seen.end())
                    continue;
                seen.push_back(label);
                label->setVisible(false);
                const Frame without = still(headless());
                label->setVisible(true);
                const Ink ink = inkOf(full, without);
                if (ink.pixels > 0 && !topBox.holds(ink.box, 1.0f))
                    findings.add("nothing beneath beside it", describe(label) + " of " + describe(node) +
                                                                  " shows beside " + describe(top));
            }
        }
    }

    // What the HUD and the scene draw as buttons and bars beside the window: a window's close tab must lie
    // clear of them. The HUD's menus and its window node lie under the window, and a tab may lie over them.
    std::vector<std::pair<engine::Node*, Box>> buttonsBeside(engine::Node* window)
    {
        std::vector<std::pair<engine::Node*, Box>> out;
        CCockpit* hud = cockpit();
        engine::Node* layer = hud != nullptr ? hud->getLayer() : nullptr;
        engine::Node* windows = layer != nullptr ? hud->getLayer()->mpWindowNode : nullptr;
        for (engine::Node* node : drawingOrder(scene()))
        {
            if (isUnder(node, window) || (windows != nullptr && isUnder(node, windows)) || !isShown(node))
                continue;
            if (hud != nullptr && isUnder(node, hud) && !isUnder(node, layer))
                continue; // a menu
            const bool inHud = layer != nullptr && isUnder(node, layer);
            const bool button = dynamic_cast<engine::extension::ControlButton*>(node) != nullptr;
            const Box box = worldBox(node);
            // The HUD's parts (bars, hearts, buttons) by their leaves; a full-screen layer is no part.
            if (button || (inHud && node->getChildrenCount() == 0 && box.area() > 0 &&
                           box.area() < 640.0f * 960.0f / 2))
                out.emplace_back(node, box);
        }
        // The banner ad stands over its strip.
        auto* base = dynamic_cast<CBaseScene*>(scene());
        if (base != nullptr && base->getBannerBackground() != nullptr && isShown(base->getBannerBackground()))
            out.emplace_back(base->getBannerBackground(), worldBox(base->getBannerBackground()));
        return out;
    }

    // A close tab (a button beside the layer that bears the window's panel) sits on the panel's edge,
    // touching it without lying over what the panel holds, whole on the screen and clear of the HUD and the
    // scene's buttons.
    void checkCloseTab(engine::Node* window, Findings& findings)
    {
        engine::Node* panel = mainPanel(window);
        if (panel == nullptr || panel->getParent() == nullptr || panel->getParent()->getParent() == nullptr)
            return;
        engine::Node* frame = panel->getParent();
        const Box edge = worldBox(panel);
        for (engine::Node* node : frame->getParent()->getChildren())
        {
            auto* tab = dynamic_cast<engine::extension::ControlButton*>(node);
            if (tab == nullptr || !isShown(tab))
                continue;
            const Box box = worldBox(tab);
            const std::string name = describe(tab);
            if (!Box{0, 0, 640, 960}.holds(box, 0.5f))
                findings.add("close tab", name + " reaches off the screen");
            const Box grown{edge.x0 - 2, edge.y0 - 2, edge.x1 + 2, edge.y1 + 2};
            const Box shared{std::max(box.x0, edge.x0), std::max(box.y0, edge.y0), std::min(box.x1, edge.x1),
                             std::min(box.y1, edge.y1)};
            if (!grown.overlaps(box))
                findings.add("close tab", name + " hangs apart from " + describe(panel));
            else if (shared.width() > 8 && shared.height() > 8)
                findings.add("close tab", name + " lies over " + describe(panel));
            else if (box.x0 < edge.x0 - 0.5f || box.x1 > edge.x1 + 0.5f)
                findings.add("close tab", name + " sticks out past the side of " + describe(panel));
            const auto beside = buttonsBeside(window);
            for (const auto& [other, otherBox] : beside)
            {
                if (otherBox.overlaps(box, 1.0f))
                {
                    findings.add("close tab", name + " lies over " + describe(other));
                    break;
                }
            }
            // The windows and menus under this one keep their buttons: a tab over one of them (the close tab
            // of the window below, a menu's category tab) hides it half.
            for (engine::Node* node : drawingOrder(scene()))
            {
                auto* other = dynamic_cast<engine::extension::ControlButton*>(node);
                const bool listed = std::any_of(beside.begin(), beside.end(),
                                                [node](const auto& item) { return item.first == node; });
                if (other != nullptr && !listed && !isUnder(other, window) && isShown(other) &&
                    worldBox(other).overlaps(box, 1.0f))
                {
                    findings.add("tab over a tab", name + " lies over " + describe(other));
                    break;
                }
            }
        }
    }

    // A tap outside the panel, clear of the HUD's bars, must not reach the scene below the window.
    void checkTouch(engine::Node* window, Findings& findings)
    {
        engine::Node* panel = mainPanel(window);
        if (panel == nullptr)
            return;
        const Box inside = worldBox(panel);
        const std::vector<Box> bars = hudBars(cockpit());
        float x = -1, y = -1;
        for (float py = 180; py < 800 && x < 0; py += 40)
        {
            for (float px = 20; px < 640 && x < 0; px += 40)
            {
                bool clear = !inside.contains(px, py);
                for (const Box& bar : bars)
                    clear = clear && !bar.contains(px, py);
                if (clear)
                {
                    x = px;
                    y = py;
                }
            }
        }
        if (x < 0)
            return;
        engine::Node* probe = engine::Node::create();
        scene()->addChild(probe, INT_MIN);
        bool reached = false;
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&reached](engine::Touch*, engine::Event*)
        {
            reached = true;
            return false;
        };
        probe->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, probe);
        settle(1);
        tap(x, y);
        settle(2);
        probe->getEventDispatcher()->removeEventListener(listener);
        probe->removeFromParent();
        if (reached)
            findings.add("touch held", "a tap at (" + std::to_string(int(x)) + ", " + std::to_string(int(y)) +
                                           ") outside " + describe(panel) + " reached the scene");
    }
};

TEST_P(ScreenCheck, Holds)
{
    const Screen& screen = *GetParam();
    prepare(screen.save);
    ASSERT_FALSE(HasFatalFailure());
    engine::Node* window = screen.open(*this);
    settle(30);
    if (screen.group != std::string("scenes"))
        ASSERT_NE(window, nullptr) << screen.name << ": the window did not open";
    if (window != nullptr)
        window->retain();

    engine::Director::getInstance()->pause();
    const Frame full = still(headless());
    if (const char* folder = std::getenv("QX_SCREENS_DIR"))
    {
        const std::string base = std::string(folder) + "/" + screen.name;
        EXPECT_TRUE(writePng(base + ".png", full)) << screen.name;
        // The contact page's caption: the screen's place in the table, its group and what it shows.
        std::ofstream caption(base + ".txt");
        caption << (&screen - table().data()) << "\t" << screen.group << "\t" << screen.shows << "\n";
    }
    Findings findings{screen.name, {}};
    checkLabels(screen, window, full, findings);
    checkApart(findings);
    checkWholeRows(findings);
    checkPops(findings);
    if (window != nullptr && screen.modal)
    {
        checkPanel(window, full, findings);
        checkCloseTab(window, findings);
        checkShade(window, findings);
        checkBeneath(window, full, findings);
    }
    engine::Director::getInstance()->resume();
    settle(1);

    if (window != nullptr && screen.modal)
        checkTouch(window, findings);
    if (screen.closeParent && window != nullptr)
    {
        window->release();
        window = screen.open(*this);
        ASSERT_NE(window, nullptr) << screen.name << ": the window did not open again";
        window->retain();
        screen.closeParent(*this);
        settle(30);
        if (window->getParent() != nullptr && isShown(window))
            findings.add("closes with its parent",
                         describe(window) + " stays after the window it came from closed");
    }
    if (window != nullptr)
        window->release();

    const Verdict verdict = judge(screen.name, findings.items, kKnownFailures, kByDesign);
    for (const std::string& failure : verdict.failures)
        ADD_FAILURE() << screen.name << ": " << failure;
    for (const std::string& line : verdict.byDesign)
        std::cout << screen.name << ": drawn so by design: " << line << "\n";
    if (!verdict.known.empty() && !HasFailure())
    {
        std::string reasons;
        for (const std::string& line : verdict.known)
            reasons += "\n  " + line;
        GTEST_SKIP() << screen.name << ": known failures, mended elsewhere:" << reasons;
    }
}

TEST(ScreenCheckMarks, AMarkFailsOnceItsCheckHolds)
{
    const std::vector<KnownFailure> marks = {{"shop", "contrast", "the pale price"},
                                             {"guide", "on screen", "the long title"},
                                             {"map", "apart", "the slow bubble"}};
    const std::vector<ByDesign> designs = {{"map", "apart", "the word and the figure", "the word reads"}};
    using Found = std::vector<std::pair<std::string, std::string>>;
    using Lines = std::vector<std::string>;
    struct Case
    {
        const char* screen;
        Found findings;
        Lines failures;
        Lines known;
        Lines byDesign;
    } cases[] = {
        {"shop", {{"contrast", "2:1"}}, {}, {"contrast (the pale price): 2:1"}, {}},
        {"shop",
         {{"contrast", "2:1"}, {"apart", "overlap"}},
         {"apart: overlap"},
         {"contrast (the pale price): 2:1"},
         {}},
        {"shop", {}, {"contrast now holds (the pale price is mended): take its known-failure mark away"}, {}, {}},
        {"shop",
         {{"apart", "overlap"}},
         {"apart: overlap",
          "contrast now holds (the pale price is mended): take its known-failure mark away"},
         {},
         {}},
        // A mark is the screen's own: the same check failing elsewhere is a failure there.
        {"title", {{"contrast", "2:1"}}, {"contrast: 2:1"}, {}, {}},
        {"title", {}, {}, {}, {}},
        // What the design draws on purpose is neither a failure nor a skip, and only that finding: the
        // same check finding another part is still a known failure, and the finding on another screen a
        // failure.
        {"map",
         {{"apart", "the word and the figure touch"}, {"apart", "the bubble and the button touch"}},
         {},
         {"apart (the slow bubble): the bubble and the button touch"},
         {"apart (the word reads): the word and the figure touch"}},
        {"map",
         {{"apart", "the word and the figure touch"}},
         {"apart now holds (the slow bubble is mended): take its known-failure mark away"},
         {},
         {"apart (the word reads): the word and the figure touch"}},
        {"title", {{"apart", "the word and the figure touch"}}, {"apart: the word and the figure touch"}, {}, {}},
        // A design mark whose finding no longer shows goes too.
        {"map",
         {{"apart", "the bubble and the button touch"}},
         {"apart no longer finds the word and the figure (the word reads): take its by-design mark away"},
         {"apart (the slow bubble): the bubble and the button touch"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screen);
        const Verdict verdict = judge(c.screen, c.findings, marks, designs);
        EXPECT_EQ(verdict.failures, c.failures);
        EXPECT_EQ(verdict.known, c.known);
        EXPECT_EQ(verdict.byDesign, c.byDesign);
    }
}

// A mark that names no screen of the gallery would never be read.
TEST(ScreenCheckMarks, EachNamesAScreen)
{
    const auto isScreen = [](const char* name)
    {
        return std::any_of(table().begin(), table().end(),
                           [&](const Screen& screen) { return screen.name == std::string(name); });
    };
    for (const KnownFailure& mark : kKnownFailures)
        EXPECT_TRUE(isScreen(mark.screen)) << mark.screen << " is no screen of the gallery";
    for (const ByDesign& mark : kByDesign)
        EXPECT_TRUE(isScreen(mark.screen)) << mark.screen << " is no screen of the gallery";
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenCheck, ::testing::ValuesIn(allScreens()),
                         [](const ::testing::TestParamInfo<const Screen*>& info) { return testNameOf(info.param); });

} // namespace

} // namespace screens
