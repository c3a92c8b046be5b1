#include "shared/request/prototype_creator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Counts the live objects of each name, so that a prototype that is dropped shows.
struct Product {
  explicit Product(std::string tag) : tag(std::move(tag)) { ++live; }
  virtual ~Product() { --live; }
  virtual Product* Create(const int& argument) {
    return new Product(tag + ":" + std::to_string(argument));
  }
  std::string tag;
  static inline int live = 0;
};

using Registry = TPrototypeCreator<std::string, int, Product>;

TEST(PrototypeCreatorTest, ANameKeepsItsFirstPrototypeUnlessReplacing) {
  Registry registry;
  EXPECT_TRUE(registry.Register("Cancel", new Product("first"), false));
  EXPECT_FALSE(registry.Register("Cancel", new Product("second"), false));
  EXPECT_EQ(Product::live, 1) << "the refused prototype is deleted";
  std::unique_ptr<Product> made(registry.Create("Cancel", 7));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->tag, "first:7");

  EXPECT_TRUE(registry.Register("Cancel", new Product("third"), true));
  made.reset(registry.Create("Cancel", 1));
  EXPECT_EQ(made->tag, "third:1");

  // Names compare with case; an unknown name makes nothing.
  EXPECT_EQ(registry.Create("cancel", 1), nullptr);
  EXPECT_TRUE(registry.Remove("Cancel"));
  EXPECT_EQ(registry.Create("Cancel", 1), nullptr);
  made.reset();
  EXPECT_EQ(Product::live, 0);
}

}  // namespace
