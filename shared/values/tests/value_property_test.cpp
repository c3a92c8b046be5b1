#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "shared/values/value_property.h"
#include "shared/values/value_property_manager.h"

namespace {

TEST(ValuePropertyTest, SerialNumbersGrowForNamedPropertiesOnly) {
  ValueProperty first("a", 1, false, false);
  ValueProperty none;
  ValueProperty second("b", ValueProperty::kText, false, false);
  EXPECT_EQ(none.GetSerialNumber(), 0);
  EXPECT_EQ(second.GetSerialNumber(), first.GetSerialNumber() + 1);
  EXPECT_EQ(second.GetType(), ValueProperty::kText);
  EXPECT_EQ(second.GetText(), "");
  ValueProperty copy(second);
  EXPECT_EQ(copy.GetSerialNumber(), second.GetSerialNumber());
}

TEST(ValuePropertyTest, AssigningTextToIntegerGivesOwnCopy) {
  ValueProperty number("n", 5, false, false);
  {
    ValueProperty text("t", "hello", true, true);
    number = text;
  }
  EXPECT_EQ(number.GetType(), ValueProperty::kText);
  EXPECT_EQ(number.GetText(), "hello");
  EXPECT_EQ(number.GetName(), "t");
  EXPECT_TRUE(number.IsRemovable());
  EXPECT_TRUE(number.IsUnique());
}

TEST(ValuePropertyTest, MatchesByWildCardNameTypeAndValue) {
  const ValueProperty held("Debug log level", 3, true, false);
  struct Case {
    ValueProperty given;
    bool matches;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {ValueProperty("debug*", 3, false, false), true},
      {ValueProperty("DEBUG LOG LEVEL", 3, false, false), true},
      {ValueProperty("d?bug log level", 3, false, false), true},
      {ValueProperty("debug*", 4, false, false), false},
      {ValueProperty("debug*", 3.0, false, false), false},
      {ValueProperty("log*", 3, false, false), false},
      {ValueProperty("*", 3, false, false), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(held.Matches(c.given), c.matches) << c.given.GetName();
  }
  EXPECT_TRUE(ValueProperty("r", nan, false, false).Matches(ValueProperty("r", 1.0, false, false)));
  EXPECT_TRUE(ValueProperty("s", "x", false, false).Matches(ValueProperty("S", "x", false, false)));
  EXPECT_FALSE(
      ValueProperty("s", "x", false, false).Matches(ValueProperty("s", "X", false, false)));
  EXPECT_FALSE(ValueProperty().Matches(ValueProperty()));
  const ValueProperty none;
  EXPECT_TRUE(none.Matches(none));
}

TEST(ValuePropertyManagerTest, UniqueAndRemovableRules) {
  ValuePropertyManager bag;
  EXPECT_TRUE(bag.Add(ValueProperty("Debug log level", 2, false, true)));
  EXPECT_FALSE(bag.Add(ValueProperty("Debug log level", 2, false, true)));
  EXPECT_TRUE(bag.Add(ValueProperty("Other", 1, true, false)));
  EXPECT_TRUE(bag.Add(ValueProperty("Other", 1, true, false)));
  EXPECT_EQ(bag.GetCount(), 3);

  EXPECT_TRUE(bag.Contains(ValueProperty("debug*", 2, false, false)));
  EXPECT_EQ(bag.Find("debug log level"), nullptr);
  ASSERT_NE(bag.Find("Debug log level"), nullptr);

  EXPECT_FALSE(bag.Remove(ValueProperty("Debug log level", 2, false, false)));
  EXPECT_TRUE(bag.Remove(ValueProperty("Debug log level", 2, true, false)));
  EXPECT_EQ(bag.GetCount(), 2);

  bag.Add(ValueProperty("Kept", 1, false, false));
  bag.RemoveByName("Other");
  bag.RemoveByName("Kept");
  EXPECT_EQ(bag.GetCount(), 1);
  EXPECT_EQ(bag.Find("Kept")->GetName(), "Kept");
}

TEST(ValuePropertyManagerTest, ReplaceAssignsEveryField) {
  ValuePropertyManager bag;
  bag.Add(ValueProperty("Name", 1, false, false));
  const ValueProperty text("Name", "value", true, true);
  EXPECT_TRUE(bag.Replace(text));
  EXPECT_FALSE(bag.Replace(ValueProperty("Missing", 1, false, false)));
  const ValueProperty* held = bag.Find("Name");
  EXPECT_EQ(held->GetText(), "value");
  EXPECT_EQ(held->GetSerialNumber(), text.GetSerialNumber());
  EXPECT_TRUE(held->IsRemovable());
}

TEST(ValuePropertyManagerTest, AddAllKeepsOrderAndSurvivesSelf) {
  ValuePropertyManager bag;
  bag.Add(ValueProperty("a", 1, false, false));
  bag.Add(ValueProperty("b", 2, false, true));
  bag.AddAll(bag);
  EXPECT_EQ(bag.GetCount(), 3);
  ValuePropertyManager other;
  other.AddAll(bag);
  auto it = other.GetIterator();
  EXPECT_EQ(it.Current().GetName(), "a");
  it.Next();
  EXPECT_EQ(it.Current().GetName(), "b");
  it.Next();
  EXPECT_EQ(it.Current().GetName(), "a");
}

TEST(ValuePropertyManagerTest, IteratorBounds) {
  ValuePropertyManager empty;
  EXPECT_FALSE(empty.GetIterator().IsValid());
  EXPECT_FALSE(ValuePropertyManager::Iterator().IsValid());

  ValuePropertyManager bag;
  bag.Add(ValueProperty("a", 1, false, false));
  bag.Add(ValueProperty("b", 2, false, false));
  auto it = bag.GetIterator();
  it.Next();
  EXPECT_TRUE(it.IsValid());
  it.Next();
  EXPECT_FALSE(it.IsValid());
  EXPECT_EQ(it.Current().GetName(), "b");

  auto back = bag.GetIterator();
  back.Previous();
  EXPECT_FALSE(back.IsValid());

  ValuePropertyManager::Iterator owning;
  owning = it;
  EXPECT_EQ(owning.Current().GetName(), "b");
  bag.Add(ValueProperty("c", 3, false, false));
  auto seen = ValuePropertyManager::Iterator(it);
  seen.Next();
  EXPECT_FALSE(seen.IsValid());
}

}  // namespace
