// A stand-in for Rational Rose, registered in this test process only under
// "Rose.Application": each instance made is an application whose models come from small
// CP1251 fixture files named in OpenRoseModel or OpenModel. One item a line ('#' starts a
// comment line), the name being the rest of the line:
//   category <id> <parent id, or -> <TopLevel: 1 or 0> <name>
//   class <id> <category id> <name>
// The fixture states TopLevel rather than deriving it from the parent.
//
// Objects and members (every read answers flags 1, 2 and 3 alike):
//   Rose           OpenRoseModel(fn, b), OpenModel(fn), CurrentModel (empty before a load and
//                  after UnLoad), Visible (read or put), Exit
//   Model          Modifiable(b) (no argument reads it), UnLoad, GetAllClasses,
//                  GetAllCategories, FindItemWithID(id) (empty for an unknown id), Name
//   Cat[id]        TopLevel, GetAllClasses, GetAllCategories (of the category and every
//                  category below it), Name, GetUniqueID
//   Class[id]      Name, GetUniqueID
//   Classes, Categories   collections: Count, GetAt(i) from 1, Remove(item)
// Every collection is new at each call, so removals never change the model. An unknown member
// gets the channel's unknown-name status; after Exit every call of that application and its
// objects answers kRoseGone. Every call is logged as "<object>.<member> <flags> (<argument
// kinds>)", '&' marking an argument passed by reference (tests/support/recording_dispatch.h).
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/runtime/values/dispatch.h"
#include "tests/support/recording_dispatch.h"

namespace kv::testing {

// What every call answers once the server's process has gone.
inline constexpr engine::OleStatus kRoseGone = 0x800706BE;

// Switches read at every call, by member name as the bridge spells it.
struct RoseSwitches {
  std::set<std::string> failing;                   // these raise the server's error
  std::map<std::string, engine::Variant> answers;  // these answer this value and do nothing
  bool refuseRemove = false;                       // Remove answers success and keeps the item
};

// What an application made by the stand-in holds now.
struct RoseAppState {
  bool visible = false;
  bool gone = false;        // Exit was called
  bool hasModel = false;    // CurrentModel is linked
  bool modifiable = false;  // of the current model
  std::string modelName;    // of the current model
};

class RoseStandIn {
  struct State;
  std::shared_ptr<State> state_;

 public:
  RoseStandIn();
  ~RoseStandIn();
  RoseStandIn(const RoseStandIn&) = delete;
  RoseStandIn& operator=(const RoseStandIn&) = delete;

  std::shared_ptr<CallLog> log;
  RoseSwitches& switches;

  // Applications made so far, and the state of one (the last by default).
  int applications() const;
  RoseAppState app(int index = -1) const;

  // The text of a fixture file: the UTF-8 lines in CP1251, each ending in CR LF.
  static std::string fixture(std::initializer_list<std::string_view> utf8Lines);
};

}  // namespace kv::testing
