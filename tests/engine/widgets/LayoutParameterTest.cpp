/*
 * Checks the values that a layout parameter carries for one widget: a margin, plus a gravity for
 * the linear kind, or an alignment and two names for the relative kind. Each test builds its
 * parameters with create(), changes them through setters and reads them back, directly or after
 * clone() or copyProperties(). The two copying routes differ: clone() yields a new object of the
 * same kind, while copyProperties() writes into an existing one and takes only what both kinds
 * share when the kinds differ.
 */
#include "engine/widgets/LayoutParameter.h"
#include "engine/core/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace
{

using engine::ui::LayoutParameter;
using engine::ui::LinearLayoutParameter;
using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;

class LayoutParameterTest : public ::testing::Test
{
protected:
    // The tests keep raw pointers from create() and never release them, so the pool is emptied
    // after each test and no object is carried into the next one.
    void TearDown() override { engine::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LayoutParameterTest, MarginTakesLeftTopRightBottomInOrder)
{
    const Margin m(1, 2, 3, 4);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.top, 2);
    EXPECT_EQ(m.right, 3);
    EXPECT_EQ(m.bottom, 4);
    const Margin copy(m);
    EXPECT_TRUE(copy.equals(m));
    EXPECT_TRUE(Margin().equals(Margin::ZERO));
}

TEST_F(LayoutParameterTest, NewParametersHaveTheirKindAndDefaults)
{
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->getLayoutType(), LayoutParameter::Type::LINEAR);
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::LinearGravity::NONE);
    EXPECT_TRUE(linear->getMargin().equals(Margin::ZERO));

    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getLayoutType(), LayoutParameter::Type::RELATIVE);
    EXPECT_EQ(relative->getAlign(), RelativeLayoutParameter::RelativeAlign::NONE);
    EXPECT_TRUE(relative->getRelativeName().empty());
    EXPECT_TRUE(relative->getRelativeToWidgetName().empty());
}

TEST_F(LayoutParameterTest, CloneOfARelativeParameterIsADistinctEqualCopy)
{
    RelativeLayoutParameter* source = RelativeLayoutParameter::create();
    source->setAlign(RelativeLayoutParameter::RelativeAlign::BELOW_CENTERED);
    source->setRelativeName("title");
    source->setRelativeToWidgetName("panel");
    source->setMargin(Margin(1, 2, 3, 4));

    LayoutParameter* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    // Checked before the contents, because a clone() that returned the source itself would pass
    // every equality check below.
    EXPECT_NE(copy, source);
    // clone() returns the base type, so the cast proves that the relative kind survived the copy.
    auto* relative = dynamic_cast<RelativeLayoutParameter*>(copy);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getAlign(), RelativeLayoutParameter::RelativeAlign::BELOW_CENTERED);
    EXPECT_EQ(relative->getRelativeName(), "title");
    EXPECT_EQ(relative->getRelativeToWidgetName(), "panel");
    EXPECT_TRUE(relative->getMargin().equals(Margin(1, 2, 3, 4)));

    // Independent afterwards.
    source->setRelativeName("other");
    EXPECT_EQ(relative->getRelativeName(), "title");
}

TEST_F(LayoutParameterTest, CloneOfALinearParameterKeepsGravityAndMargin)
{
    LinearLayoutParameter* source = LinearLayoutParameter::create();
    source->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    source->setMargin(Margin(5, 6, 7, 8));
    auto* copy = dynamic_cast<LinearLayoutParameter*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getGravity(), LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    EXPECT_TRUE(copy->getMargin().equals(Margin(5, 6, 7, 8)));
}

TEST_F(LayoutParameterTest, ModelOfTheOtherKindLendsOnlyItsMargin)
{
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(RelativeLayoutParameter::RelativeAlign::PARENT_CENTER);
    relative->setRelativeName("r");
    relative->setMargin(Margin(1, 2, 3, 4));

    linear->copyProperties(relative);
    EXPECT_TRUE(linear->getMargin().equals(Margin(1, 2, 3, 4)));
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::LinearGravity::RIGHT);

    // After the first copy both margins are (1, 2, 3, 4). A new value is needed here, or the copy
    // back would pass even if it did nothing.
    linear->setMargin(Margin(9, 9, 9, 9));
    relative->copyProperties(linear);
    EXPECT_TRUE(relative->getMargin().equals(Margin(9, 9, 9, 9)));
    EXPECT_EQ(relative->getAlign(), RelativeLayoutParameter::RelativeAlign::PARENT_CENTER);
    EXPECT_EQ(relative->getRelativeName(), "r");

    relative->copyProperties(nullptr);
    EXPECT_TRUE(relative->getMargin().equals(Margin(9, 9, 9, 9))) << "a missing model changes nothing";
}

TEST_F(LayoutParameterTest, NumericSettersFromLayoutFilesMapOntoTheEnumerations)
{
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    // The setter also takes a plain number, so the enumerators' numeric values matter: 4 has to
    // stay BOTTOM, and 21 below has to stay BELOW_RIGHT_ALIGNED. Reordering either enumeration
    // would break this mapping.
    linear->setGravity(4);
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::LinearGravity::BOTTOM);
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(21);
    EXPECT_EQ(relative->getAlign(), RelativeLayoutParameter::RelativeAlign::BELOW_RIGHT_ALIGNED);
}

} // namespace
