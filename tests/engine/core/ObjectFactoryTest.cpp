/*
 * Checks how ObjectFactory turns a class name into an object. Registration records enter a name
 * together with its creator, two of them at program load. The tests share one factory, and a name
 * that was entered, or merely asked for, stays there, so a test that adds a name uses one of its
 * own. Counters in the two Thing creators tell which of them ran.
 */
#include "engine/core/ObjectFactory.h"

#include "engine/core/Ref.h"

#include <gtest/gtest.h>

namespace
{

class Thing : public engine::Ref
{
};

class Shared : public engine::Ref
{
};

int g_madeFirst = 0;
int g_madeSecond = 0;

engine::Ref* makeThing()
{
    ++g_madeFirst;
    return new Thing();
}

engine::Ref* makeThingOther()
{
    ++g_madeSecond;
    return new Thing();
}

// Returns the same object on each call without adding a reference, so callers must not release it,
// unlike the new object that makeThing hands over.
engine::Ref* sharedInstance()
{
    static Shared* instance = new Shared();
    return instance;
}

engine::Ref* failingCreator()
{
    return nullptr;
}

// Entered at program load, the way classes register themselves.
engine::ObjectFactory::Registration s_thing("FactoryTestThing", makeThing);
engine::ObjectFactory::Registration s_shared("FactoryTestShared", sharedInstance);

} // namespace

using engine::ObjectFactory;

TEST(ObjectFactory, CreatesRegisteredClassesByName)
{
    engine::Ref* a = ObjectFactory::getInstance()->createObject("FactoryTestThing");
    engine::Ref* b = ObjectFactory::getInstance()->createObject("FactoryTestThing");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<Thing*>(a), nullptr);
    a->release();
    b->release();

    engine::Ref* s1 = ObjectFactory::getInstance()->createObject("FactoryTestShared");
    engine::Ref* s2 = ObjectFactory::getInstance()->createObject("FactoryTestShared");
    EXPECT_NE(s1, nullptr);
    EXPECT_EQ(s1, s2);
}

TEST(ObjectFactory, RefusesUnknownNamesAndNoPlainWidget)
{
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("NoSuchClass"), nullptr);
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("Widget"), nullptr);
    EXPECT_EQ(ObjectFactory::getInstance()->createObject(""), nullptr);
    // The failed lookup above must not make the name count as registered.
    EXPECT_FALSE(ObjectFactory::getInstance()->isRegistered("NoSuchClass"));
}

TEST(ObjectFactory, FirstRegistrationOfANameWins)
{
    // Other tests create this name too, so the counters have to start from zero here.
    g_madeFirst = 0;
    g_madeSecond = 0;
    {
        // The constructor already tries to enter the name, and registerType tries once more; both
        // must leave the first creator in place.
        ObjectFactory::Registration again("FactoryTestThing", makeThingOther);
        ObjectFactory::getInstance()->registerType(again);
    }
    engine::Ref* obj = ObjectFactory::getInstance()->createObject("FactoryTestThing");
    ASSERT_NE(obj, nullptr);
    obj->release();
    EXPECT_EQ(g_madeFirst, 1);
    EXPECT_EQ(g_madeSecond, 0);
}

TEST(ObjectFactory, AskingForAnUnknownNameLeavesAnEmptyEntryThatBlocksItsLaterRegistration)
{
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("FactoryTestLate"), nullptr);
    g_madeSecond = 0;
    ObjectFactory::Registration late("FactoryTestLate", makeThingOther);
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("FactoryTestLate"), nullptr);
    EXPECT_EQ(g_madeSecond, 0);
    EXPECT_FALSE(ObjectFactory::getInstance()->isRegistered("FactoryTestLate"));
}

TEST(ObjectFactory, FailingCreatorAndFunctionCreator)
{
    ObjectFactory::Registration failing("FactoryTestFailing", failingCreator);
    // A creator that returns null gives the caller the same result as an unknown name.
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("FactoryTestFailing"), nullptr);

    // A record made without arguments has no name or creator yet, so it is filled in first and
    // then registered by hand.
    ObjectFactory::Registration byFunction;
    byFunction.typeName = "FactoryTestFunction";
    byFunction.creatorFunction = [] { return static_cast<engine::Ref*>(new Thing()); };
    ObjectFactory::getInstance()->registerType(byFunction);
    engine::Ref* obj = ObjectFactory::getInstance()->createObject("FactoryTestFunction");
    ASSERT_NE(obj, nullptr);
    obj->release();
}

TEST(ObjectFactory, DestroyedRecordKeepsItsEntry)
{
    {
        ObjectFactory::Registration temporary("FactoryTestTemporary", makeThing);
        EXPECT_TRUE(temporary.typeName == "FactoryTestTemporary");
    }
    // The record is gone by now, so the factory's entry must not depend on it.
    engine::Ref* obj = ObjectFactory::getInstance()->createObject("FactoryTestTemporary");
    ASSERT_NE(obj, nullptr);
    obj->release();
}

