/*
 * Tests the codec that turns engine `Variant`s into `WireValue`s for the bus and back. Each value
 * carries a type code, a payload letter and, depending on the kind, a number, a text, array bounds
 * or elements. Objects leave as paths through an `ObjectPaths`, and coming back they are resolved
 * through the same instance. Any malformed input is refused as a type mismatch. A final test
 * checks that the published interface XML matches, byte for byte, the description the server
 * generates.
 */
#include "app/automation/value_codec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/automation/automation_errors.h"
#include "app/automation/interface_xml.h"
#include "app/automation/member_table.h"
#include "engine/runtime/values/dispatch.h"

namespace kv::app::automation {
namespace {

using engine::Variant;

// A dispatch object that knows no members; it serves only as an object whose identity must survive
// the round trip.
class NoMembers : public engine::Dispatch {
 public:
  engine::OleStatus lookup(std::string_view, engine::DispId&) override {
    return engine::kOleUnknownName;
  }
  engine::OleStatus invoke(engine::DispId, engine::DispatchFlags, std::span<Variant>,
                           engine::ByRefMask, Variant*) override {
    return engine::kOleMemberNotFound;
  }
};

// Objects exported as /x/<n>, imported back by the same path.
class Paths : public ObjectPaths {
 public:
  // Each export appends the object and returns a path numbered from 1, so the first object becomes
  // /x/1.
  std::string exportObject(const engine::DispatchPtr& o) override {
    exported.push_back(o);
    return "/x/" + std::to_string(exported.size());
  }
  engine::DispatchPtr importObject(const std::string& path) override {
    // Searches the exported objects in order for a path matching the one given; any path it did
    // not hand out gives a null pointer.
    for (std::size_t i = 0; i < exported.size(); ++i)
      if (path == "/x/" + std::to_string(i + 1)) return exported[i];
    return {};
  }
  std::vector<engine::DispatchPtr> exported;
};

TEST(ValueCodec, EveryKindSurvivesTheRoundTrip) {
  Paths paths;
  const engine::DispatchPtr object = engine::makeIntrusive<NoMembers>();
  struct Case {
    const char* name;
    Variant value;
    std::uint16_t type;
    char payload;
  };
  // Narrow and wide texts both travel as type 8, so the comparison below treats the two string
  // types as equal.
  const Case cases[] = {
      {"empty", Variant(), 0, 's'},
      {"null", Variant::null(), 1, 's'},
      {"smallint", Variant::fromSmallint(-7), 2, 'n'},
      {"integer", Variant(42), 3, 'i'},
      {"single", Variant::fromSingle(1.5f), 4, 'd'},
      {"double", Variant(2.25), 5, 'd'},
      {"currency", Variant::fromCurrencyScaled(12345), 6, 'x'},
      {"date", Variant::fromDate(45000.5), 7, 'd'},
      {"text is sent as 8", Variant("\xcf\xf0\xe8\xe2\xe5\xf2"), 8, 's'},
      {"wide text", Variant::fromOleStr("w"), 8, 's'},
      {"nil object", Variant(engine::DispatchPtr()), 9, 'o'},
      {"object", Variant(object), 9, 'o'},
      {"boolean", Variant(true), 11, 'b'},
      {"shortint", Variant::fromShortInt(-100), 16, 'n'},
      {"byte", Variant::fromByte(200), 17, 'y'},
      {"word", Variant::fromWord(60000), 18, 'q'},
      {"longword", Variant::fromLongWord(4000000000u), 19, 'u'},
      {"int64", Variant::fromInt64(-5000000000LL), 20, 'x'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WireValue w = ToWire(c.value, &paths);
    EXPECT_EQ(w.type, c.type);
    EXPECT_EQ(w.payload, c.payload);
    const Variant back = FromWire(w, &paths);
    EXPECT_EQ(back.type() == engine::varString ? engine::varOleStr : back.type(),
              c.value.type() == engine::varString ? engine::varOleStr : c.value.type());
    // Objects must come back as the very same pointer; empty and null (types 0 and 1) have nothing
    // to compare beyond their type.
    if (c.type == 9) {
      EXPECT_EQ(back.dispatch(), c.value.dispatch());
    } else if (c.type > 1) {
      EXPECT_EQ(back.toString(), c.value.toString());
    }
  }
  // Texts are UTF-8 on the bus.
  EXPECT_EQ(ToWire(Variant("\xcf\xf0"), nullptr).text, "\xd0\x9f\xd1\x80");
  EXPECT_EQ(FromWire(WireValue{8, 's', 0, 0, "\xe2\x82\xac\xe4\xb8\xad", {}, {}}, nullptr).str(),
            "\x88?");
}

TEST(ValueCodec, ArraysKeepBoundsAndOrder) {
  // A 2 by 3 array with bounds 1..2 and 0..2. The inner loop over the first index gives the values
  // 0 to 5 in the order the wire uses.
  Variant a = Variant::createArray({{1, 2}, {0, 2}}, engine::varVariant);
  int n = 0;
  for (int j = 0; j <= 2; ++j)
    for (int i = 1; i <= 2; ++i) {
      const int idx[] = {i, j};
      a.putElement(idx, Variant(n++));
    }
  const WireValue w = ToWire(a, nullptr);
  // The type is the array flag combined with the element type code 12, as the other array tests
  // build it.
  EXPECT_EQ(w.type, 0x200C);
  ASSERT_EQ(w.bounds.size(), 2u);
  EXPECT_EQ(w.bounds[0], std::make_pair(1, 2));
  EXPECT_EQ(w.bounds[1], std::make_pair(0, 2));
  ASSERT_EQ(w.elements.size(), 6u);
  // The first index varies fastest.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(w.elements[std::size_t(k)].integer, k);
  const Variant back = FromWire(w, nullptr);
  const int last[] = {2, 2};
  // Element (2, 2) was the last one written, so it holds 5.
  EXPECT_EQ(back.getElement(last).toInt(), 5);
  EXPECT_EQ(back.arrayLowBound(1), 1);
  // Typed arrays and an empty one.
  const Variant ints =
      FromWire(ToWire(Variant::createArray({{0, 1}}, engine::varInteger), nullptr), nullptr);
  EXPECT_EQ(ints.arrayElementType(), engine::varInteger);
  // Bounds 0..-1 mean an empty dimension with no elements.
  const Variant none =
      FromWire(ToWire(Variant::createArray({{0, -1}}, engine::varVariant), nullptr), nullptr);
  EXPECT_EQ(none.arrayElementCount(), 0u);
}

TEST(ValueCodec, AnEmptyDimensionEmptiesTheArrayWhereverItStands) {
  using Bounds = std::vector<std::pair<int, int>>;
  // A dimension whose high bound is one below its low bound empties the whole array, even next to
  // full 32-bit ranges, whose product would otherwise overflow.
  const Bounds cases[] = {
      {{0, -1}, {INT32_MIN, INT32_MAX}},
      {{INT32_MIN, INT32_MAX}, {0, -1}},
      {{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}, {7, 6}},
      {{1, 3}, {5, 4}, {0, 9}},
  };
  for (const Bounds& bounds : cases) {
    SCOPED_TRACE(::testing::PrintToString(bounds));
    // No elements are sent, and the bounds must still come back unchanged in every dimension.
    const Variant v = FromWire(WireValue{0x200C, 'a', 0, 0, {}, bounds, {}}, nullptr);
    EXPECT_EQ(v.arrayElementCount(), 0u);
    ASSERT_EQ(v.arrayDimCount(), static_cast<int>(bounds.size()));
    for (int d = 1; d <= v.arrayDimCount(); ++d) {
      EXPECT_EQ(v.arrayLowBound(d), bounds[std::size_t(d - 1)].first);
      EXPECT_EQ(v.arrayHighBound(d), bounds[std::size_t(d - 1)].second);
    }
    // Back on the wire with the same bounds.
    EXPECT_EQ(ToWire(v, nullptr).bounds, bounds);
  }
}

TEST(ValueCodec, MalformedValuesAreTypeMismatches) {
  Paths paths;
  // Builds an array value with `count` integer elements, numbered from 0.
  auto array = [](std::uint16_t type, std::vector<std::pair<int, int>> bounds, int count) {
    WireValue w{type, 'a', 0, 0, {}, std::move(bounds), {}};
    for (int i = 0; i < count; ++i) w.elements.push_back(WireValue{3, 'i', i, 0, {}, {}, {}});
    return w;
  };
  // Wraps a one-element array in `kMaxWireDepth` + 2 further single-element arrays, beyond the
  // allowed depth.
  WireValue deep = array(0x200C, {{0, 0}}, 1);
  for (int i = 0; i < kMaxWireDepth + 2; ++i) {
    WireValue outer = array(0x200C, {{0, 0}}, 0);
    outer.elements.push_back(deep);
    deep = std::move(outer);
  }
  // Bounds 5..2 are refused while 5..4 in the previous test is accepted, so only the one-below
  // form means empty. Two full ranges with a single element do not match their element count.
  const struct {
    const char* name;
    WireValue w;
  } cases[] = {
      {"unknown type code", WireValue{10, 'i', 1, 0, {}, {}, {}}},
      {"unknown type code 99", WireValue{99, 's', 0, 0, {}, {}, {}}},
      {"payload unlike its code", WireValue{3, 's', 0, 0, "1", {}, {}}},
      {"empty with a text", WireValue{0, 's', 0, 0, "x", {}, {}}},
      {"unknown payload", WireValue{3, '?', 0, 0, {}, {}, {}}},
      {"integer out of range", WireValue{3, 'i', 1LL << 40, 0, {}, {}, {}}},
      {"byte out of range", WireValue{17, 'y', 300, 0, {}, {}, {}}},
      {"smallint out of range", WireValue{2, 'n', 40000, 0, {}, {}, {}}},
      {"foreign path", WireValue{9, 'o', 0, 0, "/elsewhere/1", {}, {}}},
      {"array without payload", WireValue{0x200C, 's', 0, 0, {}, {}, {}}},
      {"array of a bad type", array(0x2009, {{0, 0}}, 1)},
      {"no dimensions", array(0x200C, {}, 0)},
      {"too few elements", array(0x200C, {{0, 2}}, 2)},
      {"too many elements", array(0x200C, {{0, 0}}, 2)},
      {"inverted bounds", array(0x200C, {{5, 2}}, 0)},
      {"element unlike its array", array(0x2008, {{0, 0}}, 1)},
      {"65 dimensions", array(0x200C, std::vector<std::pair<int, int>>(65, {0, 0}), 1)},
      {"huge bounds", array(0x200C, {{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}}, 1)},
      {"too deep", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      FromWire(c.w, &paths);
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.status(), OleStatus::TypeMismatch);
    }
  }
  // An error value has no wire form and throws instead.
  EXPECT_THROW(ToWire(Variant::fromError(5), nullptr), AutomationError);
}

TEST(InterfaceXml, ThePublishedFileIsTheServersDescription) {
  // The build supplies the file's path in `KVORAN_INTERFACE_XML`.
  std::ifstream in(KVORAN_INTERFACE_XML, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), PublishedInterfaceXml());
  const std::string xml = PublishedInterfaceXml();
  // Every member with its dispatch id, the GUIDs and the one-shot factory.
  for (const ToolsEntry& e : ToolsEntries()) {
    const std::string element =
        e.kind == EntryKind::Method ? "<method name=\"" : "<property name=\"";
    // The first `Kvoran.DispId` annotation after a member's element must be the one carrying that
    // member's id.
    const auto at = xml.find(element + std::string(e.name) + "\"");
    ASSERT_NE(at, std::string::npos) << e.name;
    EXPECT_EQ(xml.find("Kvoran.DispId\" value=\"" + std::to_string(e.id()) + "\"", at),
              xml.find("Kvoran.DispId", at))
        << e.name;
  }
  for (std::string_view guid : {kLibraryGuid, kToolsIid, kEventsIid, kToolsClsid})
    EXPECT_NE(xml.find(guid), std::string::npos) << guid;
  // Input signatures are looked up by dispatch id.
  EXPECT_EQ(InputSignature(8), "si");
  EXPECT_EQ(InputSignature(13), "(qv)");
  EXPECT_EQ(InputSignature(23), "sis");
  EXPECT_EQ(InputSignature(5), "ui");
}

}  // namespace
}  // namespace kv::app::automation
