/*
 * Checks that studio components can be built from settings in two encodings, plain JSON and its
 * compact binary twin, and that both lead to the same nodes, sounds and attributes except where a
 * test says otherwise. A test writes its settings as JSON text, wraps them in a Settings object
 * for the current parameter, and hands the resulting data source to a component's readData. The
 * parameterised fixture supplies temporary resource files and search paths, and undoes its changes
 * to shared singletons afterwards. The remaining tests cover the positional reading of compact
 * members, creation by class name, and per-frame updates of an attached controller.
 */
#include "ArmatureTestSupport.h"

#include <fstream>

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/ObjectFactory.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ComAttribute.h"
#include "engine/studio/ComAudio.h"
#include "engine/studio/ComController.h"
#include "engine/studio/ComRender.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/ComponentDataSource.h"
#include "engine/studio/ComponentRegistrations.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/widgets/Widget.h"
#include "support/CompactJsonEncoder.h"

namespace
{

using studio::ComponentDataSource;

// Component settings in either form: the JSON object itself, or its compact twin made with the test
// encoder (the members keep the editor's order, which the compact form reads by position).
class Settings
{
public:
    // Exactly one form is filled in. The source holds pointers into this object's own document or
    // loader, so the object must outlive any use of source() and must not be copied or moved.
    Settings(const std::string& json, bool compact)
    {
        if (!compact)
        {
            studio::JsonAccessor::parse(_document, json.data(), json.size());
            _source.json = &_document;
            return;
        }
        _bytes = qxtest::encodeCompactJsonText(json, false);
        // If loading fails, the source stays default-constructed, with neither form set. A
        // component refuses such a source, so a bad encoding shows up as a failed readData in the
        // test.
        if (_loader.load(_bytes.data(), _bytes.size()))
        {
            _source = ComponentDataSource::fromCompact(&_loader, _loader.getRootNode());
        }
    }
    ComponentDataSource* source() { return &_source; }

private:
    rapidjson::Document _document;
    std::string _bytes;
    studio::CompactJsonLoader _loader;
    ComponentDataSource _source;
};

// The last two arguments are pasted in as raw JSON. The extra text lands inside fileData right
// after plistFile, so it needs its own leading comma: ,"resourceType":0 gives
// "plistFile":null,"resourceType":0. The action needs its own quotes to be a string, as in
// "\"idle\"", while the default is a JSON null.
std::string renderSettings(const std::string& className, const std::string& path,
                           const std::string& extra = "", const std::string& action = "null")
{
    return R"({"__type":"ComRender","classname":")" + className + R"(","name":"shown","enabled":true,)" +
           R"("fileData":{"path":")" + path + R"(","plistFile":null)" + extra + R"(},"loop":0,)" +
           R"("selectedactionname":)" + action + "}";
}

// Unlike renderSettings, this always writes resource type 0, so a refusal in the audio tests
// cannot come from a missing type. The loop flag is written as a number, 0 or 1, not as a JSON
// boolean.
std::string audioSettings(const std::string& className, const std::string& path, int loop)
{
    return R"({"__type":"ComAudio","classname":")" + className + R"(","name":"sound","enabled":true,)" +
           R"("fileData":{"path":")" + path + R"(","plistFile":null,"resourceType":0},"loop":)" +
           std::to_string(loop) + "}";
}

// Resources are found through the search paths: the fixtures' root and a temporary folder holding the
// hero's sheet and armature files.
class StudioComponents : public qxtest::HeadlessAppTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        ASSERT_TRUE(armaturetest::writeHeroSheet(folder.path()));
        // The copy gets a mixed-case extension on purpose, because loading an armature depends on
        // how the extension is compared.
        ASSERT_TRUE(armaturetest::copyFile(armaturetest::fixtures() + "hero_v12.json",
                                           folder.path() + "hero_v12.ExportJson"));
        std::ifstream in(armaturetest::fixtures() + "hero_v12.json");
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is complete before a test opens it. Binary mode keeps the encoded bytes from
        // being altered by newline translation.
        std::ofstream(folder.path() + "hero_bin.sbin", std::ios::binary)
            << qxtest::encodeCompactJsonText(json, true);
        std::ofstream(folder.path() + "empty.sbin", std::ios::binary)
            << qxtest::encodeCompactJsonText(R"({"armature_data":[],"content_scale":1})", false);
        std::ofstream(folder.path() + "attributes.json") << R"({"hp": 12, "tags": ["a", "b"]})";
        // The text stops before the value, so the file exists and can be opened but does not
        // parse.
        std::ofstream(folder.path() + "broken.json") << R"({"hp": )";

        files = engine::FileUtils::getInstance();
        // The file utilities are a process-wide singleton, so the previous paths are kept for
        // TearDown to put back. Otherwise later tests would search a temporary folder that is
        // gone.
        savedSearchPaths = files->getSearchPaths();
        files->setSearchPaths({std::string(QX_TEST_FIXTURES) + "/", folder.path()});
        studio::registerStudioComponents();
    }
    void TearDown() override
    {
        files->setSearchPaths(savedSearchPaths);
        // The data manager is shared between tests too. Armature files loaded here are unloaded so
        // that the next parameter run reads its own copies, and this happens before the base class
        // tears down.
        studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
        manager->unloadConfigFile(files->fullPathForFilename("hero_v12.ExportJson"));
        manager->unloadConfigFile(folder.path() + "hero_v12.ExportJson");
        manager->unloadConfigFile(folder.path() + "hero_bin.sbin");
        qxtest::HeadlessAppTest::TearDown();
    }

    bool compact() const { return GetParam(); }

    // Returns null both when readData refuses the settings and when it succeeds without a node.
    // The settings die on return, so the component has to work without them afterwards. Each call
    // replaces the component member, so checks on it concern the latest call only.
    engine::Node* render(const std::string& settingsText)
    {
        Settings settings(settingsText, compact());
        component = studio::ComRender::create();
        return component->readData(settings.source()) ? component->getNode() : nullptr;
    }

    qxtest::TemporaryFolder folder;
    engine::FileUtils* files = nullptr;
    std::vector<std::string> savedSearchPaths;
    studio::ComRender* component = nullptr;
};

TEST_P(StudioComponents, RenderComponentsForEachKindOfContent)
{
    EXPECT_NE(
        dynamic_cast<engine::Sprite*>(render(renderSettings("Sprite", "hero.png", ",\"resourceType\":0"))),
        nullptr);
    EXPECT_EQ(component->getName(), "shown");
    EXPECT_NE(dynamic_cast<engine::TMXTiledMap*>(
                  render(renderSettings("TMXTiledMap", "tilemap/xml_and_gzip.tmx", ",\"resourceType\":0"))),
              nullptr);
    EXPECT_NE(dynamic_cast<engine::ParticleSystemQuad*>(render(
                  renderSettings("ParticleSystemQuad", "particles/embedded.plist", ",\"resourceType\":0"))),
              nullptr);
    EXPECT_NE(dynamic_cast<engine::ui::Widget*>(
                  render(renderSettings("GUIComponent", "studio/layout_0300.json", ",\"resourceType\":0"))),
              nullptr);

    // The extension is compared upper-cased; the action named in the settings starts playing.
    auto* armature = dynamic_cast<studio::Armature*>(
        render(renderSettings("Armature", "hero_v12.ExportJson", ",\"resourceType\":0", "\"idle\"")));
    ASSERT_NE(armature, nullptr);
    // This name comes from the armature file; the settings call the component "shown".
    EXPECT_EQ(armature->getName(), "jhero");
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "idle");
    EXPECT_TRUE(armature->getAnimation()->isPlaying());

    // The encoding of the armature file is independent of the encoding of the settings, so both
    // parameter runs load a JSON armature and a binary one.
    EXPECT_NE(dynamic_cast<studio::Armature*>(
                  render(renderSettings("Armature", "hero_bin.sbin", ",\"resourceType\":0"))),
              nullptr);
}

TEST_P(StudioComponents, RenderSettingsThatNameNothingLoadableAreRefused)
{
    // Without a resource type JSON reads -1; the compact form has no third file-data member either.
    EXPECT_EQ(render(renderSettings("Sprite", "hero.png")), nullptr);
    EXPECT_EQ(component->getNode(), nullptr);
    // From here on, the cases depart from settings that load in the previous test, for instance by
    // changing only the extension, the resource type or the class name of the hero sprite. The
    // refusal can then be put down to that change.
    EXPECT_EQ(render(renderSettings("Sprite", "hero.jpg", ",\"resourceType\":0")), nullptr);
    EXPECT_EQ(render(renderSettings("Sprite", "../outside.png", ",\"resourceType\":0")), nullptr);
    EXPECT_EQ(render(renderSettings("Sprite", "hero.png", ",\"resourceType\":2")), nullptr);
    EXPECT_EQ(render(renderSettings("Label", "hero.png", ",\"resourceType\":0")), nullptr);
    EXPECT_EQ(render(renderSettings("Armature", "empty.sbin", ",\"resourceType\":0")), nullptr);
    EXPECT_EQ(render(renderSettings("Armature", "missing.json", ",\"resourceType\":0")), nullptr);

    studio::ComRender* bare = studio::ComRender::create();
    // A null source and a source holding neither form are both refused rather than dereferenced.
    EXPECT_FALSE(bare->readData(nullptr));
    ComponentDataSource empty;
    EXPECT_FALSE(bare->readData(&empty));
}

// With resource type 1 the path names a frame and plistFile names the sheet that holds it. The
// JSON is spelled out here because renderSettings always writes a null plistFile.
TEST_P(StudioComponents, SpriteFrameOfASheetByResourceTypeOne)
{
    const std::string settings =
        R"({"__type":"ComRender","classname":"Sprite","name":"frame","enabled":true,)"
        R"("fileData":{"path":"hero-arm.png","plistFile":"hero.plist","resourceType":1},)"
        R"("loop":0,"selectedactionname":null})";
    EXPECT_NE(render(settings), nullptr);
}

// Reading the settings only creates the node. It becomes a child of the owner when the component
// is added and is detached again when the component is removed.
TEST_P(StudioComponents, RenderNodeFollowsTheComponentOnItsOwner)
{
    engine::Node* node = render(renderSettings("Sprite", "hero.png", ",\"resourceType\":0"));
    ASSERT_NE(node, nullptr);
    engine::Node* owner = engine::Node::create();
    ASSERT_TRUE(owner->addComponent(component));
    EXPECT_EQ(node->getParent(), owner);
    ASSERT_TRUE(owner->removeComponent(component));
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_P(StudioComponents, AudioComponentsLoadPlayAndStop)
{
    audio::SimpleAudioEngine* engine = audio::SimpleAudioEngine::getInstance();
    {
        // The ComAudio class loads its file without starting any background music, which the last
        // check of this block confirms.
        Settings settings(audioSettings("ComAudio", "audio/short_music.wav", 0), compact());
        studio::ComAudio* effect = studio::ComAudio::create();
        EXPECT_TRUE(effect->readData(settings.source()));
        EXPECT_FALSE(effect->isLoop());
        EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    }

    Settings settings(audioSettings("LBackgroundAudio", "audio/short_music.wav", 1), compact());
    studio::ComAudio* music = studio::ComAudio::create();
    // With LBackgroundAudio the music starts inside readData, before the component has an owner.
    // Removing the component from its owner is what stops it below.
    ASSERT_TRUE(music->readData(settings.source()));
    EXPECT_TRUE(music->isLoop());
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());

    // The local variable named engine does not get in the way here, since a name before :: is
    // looked up only among namespaces, types and templates.
    engine::Node* owner = engine::Node::create();
    ASSERT_TRUE(owner->addComponent(music));
    ASSERT_TRUE(owner->removeComponent(music));
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
}

TEST_P(StudioComponents, AudioComponentsThatLoadNothing)
{
    // An empty path or a class that plays nothing is refused from JSON but usable (silent) from the compact
    // form; a path out of the resource folders is refused from both.
    struct Case
    {
        std::string settings;
        bool usableWhenCompact;
    };
    for (const Case& c : {Case{audioSettings("ComAudio", "", 0), true},
                          Case{audioSettings("Other", "audio/sine.flac", 0), true},
                          Case{audioSettings("ComAudio", "../../sine.flac", 0), false}})
    {
        Settings settings(c.settings, compact());
        studio::ComAudio* audio = studio::ComAudio::create();
        // The JSON run expects false for the three cases, while the compact run expects true,
        // true, false. The name is still read when the settings are refused, and the file stays
        // empty in either outcome.
        EXPECT_EQ(audio->readData(settings.source()), compact() && c.usableWhenCompact) << c.settings;
        EXPECT_EQ(audio->getName(), "sound");
        EXPECT_TRUE(audio->getFile().empty());
        EXPECT_FALSE(audio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    }
}

TEST(StudioComponentSettings, CompactMembersAreReadFromTheFirstMemberOnAndNoFurther)
{
    // Members by position: 1 class name, 2 name, 4 file data, 5 loop.
    const std::string bytes = qxtest::encodeCompactJsonText(
        R"({"__type":"ComAudio","classname":"ComAudio","name":"tap","enabled":true,)"
        R"("fileData":{"path":"a.wav","plistFile":"","resourceType":0},"loop":1})",
        false);
    studio::CompactJsonLoader loader;
    ASSERT_TRUE(loader.load(bytes.data(), bytes.size()));
    ComponentDataSource source = ComponentDataSource::fromCompact(&loader, loader.getRootNode());
    // The source points at the root's first child, not at the root itself, so position 0 is __type
    // and position 1 is the class name.
    ASSERT_EQ(source.compact, loader.getRootNode()->childNodes(&loader));
    studio::ComponentSettings settings;
    ASSERT_TRUE(settings.read(&source, 4));
    EXPECT_EQ(settings.className, "ComAudio");
    EXPECT_EQ(settings.name, "tap");
    EXPECT_EQ(settings.path, "a.wav");
    EXPECT_EQ(settings.resourceType, 0);
    EXPECT_EQ(settings.loop, 1);

    // Fewer members than the settings name: the missing ones read as absent.
    source.compactMembers = 4;
    studio::ComponentSettings cut;
    ASSERT_TRUE(cut.read(&source, 4));
    EXPECT_EQ(cut.className, "ComAudio");
    EXPECT_FALSE(cut.hasFileData);
    EXPECT_EQ(cut.loop, 0);

    // A null root gives a source without members, which makes read fail instead of returning
    // defaults.
    ComponentDataSource none = ComponentDataSource::fromCompact(&loader, nullptr);
    EXPECT_FALSE(studio::ComponentSettings().read(&none, 4));
}

TEST_P(StudioComponents, AttributeComponentReadsItsDocument)
{
    // These settings have no enabled member, so fileData sits at position 3 here, not at 4 as in
    // the render and audio settings. That matters to the compact form, which goes by position.
    const auto settings = [](const std::string& path)
    {
        return R"({"__type":"ComAttribute","classname":"ComAttribute","name":"stats",)"
               R"("fileData":{"path":")" +
               path + R"(","plistFile":null,"resourceType":0}})";
    };
    Settings good(settings("attributes.json"), compact());
    studio::ComAttribute* attribute = studio::ComAttribute::create();
    ASSERT_TRUE(attribute->readData(good.source()));
    EXPECT_EQ(attribute->getName(), "stats");
    // The fallback is 0, so getting 12 proves that the value came from the file.
    EXPECT_EQ(studio::JsonAccessor::getInstance()->readInt(attribute->getDocument(), "hp", 0), 12);

    Settings broken(settings("broken.json"), compact());
    EXPECT_FALSE(studio::ComAttribute::create()->readData(broken.source()));
}

// Runs the fixture's tests once with false and once with true. The generator turns the parameter
// into a readable suffix, so a failure shows which form broke; suffixes must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(JsonAndCompact, StudioComponents, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Compact" : "Json"; });

TEST(StudioComponentFactory, EachClassIsMadeByNameWithItsDefaultName)
{
    // This test does not use the fixture, so it registers the classes itself and can run alone. In
    // a full run the registration is repeated many times within one process.
    studio::registerStudioComponents();
    for (const char* name : {"ComRender", "ComAudio", "ComAttribute", "ComController"})
    {
        auto* component =
            dynamic_cast<engine::Component*>(engine::ObjectFactory::getInstance()->createObject(name));
        ASSERT_NE(component, nullptr) << name;
        EXPECT_EQ(component->getName(), name);
        EXPECT_TRUE(component->isEnabled());
    }
}

// An empty fixture gives the controller test the headless application under its own suite name,
// without running it once per settings form.
class StudioControllerComponent : public qxtest::HeadlessAppTest
{
};

// Counts update calls and does nothing else, so the test can see whether frames reach the
// component.
class CountingController : public studio::ComController
{
public:
    // The new object is handed to the autorelease pool, so the caller does not own it. It should
    // be added to a node before the pool is next drained.
    static CountingController* create()
    {
        auto* controller = new CountingController();
        controller->init();
        controller->autorelease();
        return controller;
    }
    void update(float /*delta*/) override { ++updates; }
    int updates = 0;
};

TEST_F(StudioControllerComponent, AttachingSchedulesTheOwnersUpdateWhichUpdatesTheComponent)
{
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    // One frame is stepped first so that the scene is already running when the owner joins it.
    app->stepFrames(1);
    engine::Node* owner = engine::Node::create();
    scene->addChild(owner);
    CountingController* controller = CountingController::create();
    ASSERT_TRUE(owner->addComponent(controller));
    app->stepFrames(3);
    // The test never schedules an update itself, so any count comes from attaching the controller.
    // Three frames were stepped and two updates are enough, which leaves room for one frame before
    // the schedule takes effect.
    EXPECT_GE(controller->updates, 2);

    controller->setTouchEnabled(true);
    EXPECT_NE(controller->getTouchListener(), nullptr);
    // Touch is switched off again before the component is removed, so the listener does not stay
    // enabled past the test.
    controller->setTouchEnabled(false);
    owner->removeAllComponents();
}

} // namespace
