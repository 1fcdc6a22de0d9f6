// A program linked as the game is, that registers nothing by hand: what must be in place when main starts.
#include "engine/core/ObjectFactory.h"
#include "engine/scene/Component.h"
#include "game/map/CMapScene.h"
#include "game/savedata/CSavedataUser.h"
#include "game/ui/CSceneLinks.h"
#include "game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Checks two things the linked program must have ready: a factory entry for each class name in the
// list, and a scene link that makes the map scene. Four component names are also created, since a
// registered name alone does not prove which type comes out. The fixture test needs a started game
// and a chosen map before it calls the link.
TEST(StartUp, EveryClassMadeByNameIsRegisteredAtLoad)
{
    const char* const names[] = {
        "ButtonReader",   "ImageViewReader",  "TextField",    "CheckBoxReader",  "ComRender",
        "SpriteReader",   "LoadingBarReader", "ScrollView",   "SliderReader",    "Text",
        "ParticleReader", "WidgetReader",     "ListView",     "Slider",          "SingleNodeReader",
        "ListViewReader", "NodeReader",       "TextReader",   "Button",          "TextAtlasReader",
        "ComController",  "TextBMFontReader", "ComAudio",     "CheckBox",        "PageViewReader",
        "GameMapReader",  "PageView",         "Layout",       "TextFieldReader", "ScrollViewReader",
        "TextBMFont",     "TextAtlas",        "LayoutReader", "ImageView",       "LoadingBar",
        "ComAttribute",
    };
    for (const char* name : names)
    {
        EXPECT_TRUE(engine::ObjectFactory::getInstance()->isRegistered(name)) << name;
    }
    for (const char* name : {"ComRender", "ComAudio", "ComAttribute", "ComController"})
    {
        auto* component =
            dynamic_cast<engine::Component*>(engine::ObjectFactory::getInstance()->createObject(name));
        // A null, from a failed creation or an object that is no Component, ends the test here
        // because the next line reads through the pointer.
        ASSERT_NE(component, nullptr) << name;
        EXPECT_EQ(component->getName(), name);
    }
}

class StartUpMapLink : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // asked for here.
        if (HasFatalFailure())
            return;
        startNewGameOnTheGameMaps();
        if (HasFatalFailure())
            return;
        CSavedataUtility::sharedSavedataUser()->setMap(1);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown() even after SetUp() failed fatally, so this can run without a
        // game having started.
        leaveTheGameMaps();
        UiTest::TearDown();
    }
};

TEST_F(StartUpMapLink, TheHudsMapLinkMakesTheMapScene)
{
    ASSERT_TRUE(CSceneLinks::get().newMapScene);
    engine::Scene* scene = CSceneLinks::get().newMapScene();
    EXPECT_NE(dynamic_cast<CMapScene*>(scene), nullptr);
}

} // namespace
