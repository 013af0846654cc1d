#include "engine/runtime/values/owned_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kv::engine {
namespace {

// An element that writes its name into a shared log when it is freed.
struct Tracked {
  Tracked(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  ~Tracked() { log.push_back(name); }
  std::string name;
  std::vector<std::string>& log;
};

std::string namesOf(const OwnedList<Tracked>& list) {
  std::string names;
  for (const auto& item : list) names += item->name;
  return names;
}

TEST(OwnedList, InsertsPopsAndSwapsAcrossTheOneElementForm) {
  std::vector<std::string> freed;
  const auto make = [&](const char* name) { return std::make_unique<Tracked>(name, freed); };
  OwnedList<Tracked> list;
  EXPECT_TRUE(list.empty());
  // Each step: an insert at a place (or -1: pop the last), and the list after it.
  const struct {
    int at;
    const char* name;
    const char* after;
  } steps[] = {{0, "b", "b"},   {0, "a", "ab"},   {-1, "", "a"},     {1, "c", "ac"},
               {1, "b", "abc"}, {3, "d", "abcd"}, {4, "e", "abcde"}, {-1, "", "abcd"},
               {-1, "", "abc"}, {-1, "", "ab"},   {-1, "", "a"},     {-1, "", ""},
               {0, "z", "z"}};
  for (const auto& step : steps) {
    if (step.at < 0)
      list.pop_back();
    else
      EXPECT_EQ(list.insert(static_cast<std::size_t>(step.at), make(step.name))->name, step.name);
    EXPECT_EQ(namesOf(list), step.after) << step.after;
    EXPECT_EQ(list.size(), std::string(step.after).size());
    if (!list.empty()) {
      EXPECT_EQ(list.front()->name, std::string(1, step.after[0]));
      EXPECT_EQ(list.back()->name, std::string(1, std::string(step.after).back()));
    }
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"b", "e", "d", "c", "b", "a"}));

  // Swaps and moves between the empty, the one-element and the array forms.
  OwnedList<Tracked> other;
  list.swap(other);
  EXPECT_EQ(namesOf(list), "");
  EXPECT_EQ(namesOf(other), "z");
  for (const char* name : {"p", "q", "r"}) list.push_back(make(name));
  list.swap(other);
  EXPECT_EQ(namesOf(list), "z");
  EXPECT_EQ(namesOf(other), "pqr");
  OwnedList<Tracked> moved(std::move(other));
  EXPECT_EQ(namesOf(moved), "pqr");
  EXPECT_TRUE(other.empty());
  other = std::move(list);
  EXPECT_EQ(namesOf(other), "z");
  EXPECT_TRUE(list.empty());

  // A list frees its elements first to last, also when assigned over.
  freed.clear();
  other = std::move(moved);
  EXPECT_EQ(freed, (std::vector<std::string>{"z"}));
  freed.clear();
  { OwnedList<Tracked> gone(std::move(other)); }
  EXPECT_EQ(freed, (std::vector<std::string>{"p", "q", "r"}));
}

}  // namespace
}  // namespace kv::engine
