/*
 * Checks the process-wide handle table. Owned objects die on release and borrowed ones do not. Ids
 * are never reused, and a lookup answers only for a live id of the type asked for.
 */
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include "platform/line_list.h"

using kv::HandleTable;

namespace {
struct Probe : kv::HandleObject {
  // Sets the flag it points to when destroyed, so a test can see whether a release deleted it.
  explicit Probe(bool* gone) : gone(gone) {}
  ~Probe() override { *gone = true; }
  bool* gone;
};
}  // namespace

TEST(HandleTable, IdsAreCheckedAndNeverReused) {
  // The table is shared by all tests, so each test releases what it adds.
  auto& t = HandleTable::instance();
  bool gone = false;
  auto a = t.add(std::make_unique<Probe>(&gone));
  auto b = t.add(std::make_unique<kv::LineList>());
  EXPECT_NE(a, 0);
  EXPECT_GT(b, a);
  EXPECT_NE(t.get<Probe>(a), nullptr);
  EXPECT_EQ(t.get<kv::LineList>(a), nullptr);  // wrong type
  EXPECT_EQ(t.get<Probe>(0), nullptr);
  EXPECT_EQ(t.get<Probe>(-5), nullptr);
  EXPECT_TRUE(t.release(a));
  EXPECT_TRUE(gone);
  EXPECT_EQ(t.get<Probe>(a), nullptr);
  EXPECT_FALSE(t.release(a));
  // Even after a is released, a new id is larger than every earlier one.
  auto c = t.add(std::make_unique<kv::LineList>());
  EXPECT_GT(c, b);
  t.release(b);
  t.release(c);
}

TEST(HandleTable, BorrowedObjectsAreNotDestroyed) {
  auto& t = HandleTable::instance();
  bool gone = false;
  {
    Probe p(&gone);
    auto id = t.addBorrowed(&p);
    // Adding the same borrowed pointer twice gives the same id.
    EXPECT_EQ(t.addBorrowed(&p), id);
    EXPECT_EQ(t.idOf(&p), id);
    EXPECT_TRUE(t.release(id));
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone);
}

TEST(HandleTable, ABorrowedObjectThatDiesTakesItsIdWithIt) {
  auto& t = HandleTable::instance();
  HandleTable::Id id;
  {
    kv::LineList list;
    id = t.addBorrowed(&list);
    EXPECT_EQ(t.get<kv::LineList>(id), &list);
  }
  // The dead list's id is gone from the table, though release was never called.
  EXPECT_EQ(t.find(id), nullptr);
  EXPECT_FALSE(t.release(id));
}
