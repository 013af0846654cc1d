// The 1C:Enterprise bridge against a server whose every answer is drawn from the input:
// counts of any size or kind, texts of any bytes, objects, empties, nulls and failure
// statuses, and lookups that fail. Every routine runs against it; only the engine's error
// class may leave a routine (a conversion error, "Invalid variant type conversion", an OLE
// error), and a routine never runs past the input (an answer after the input ends fails).
#include <cstdint>
#include <string>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/bridges/onec.h"

namespace {

using kv::engine::Variant;
namespace eng = kv::engine;

// Cursor over the fuzzer's bytes, shared by the drawn server objects and the routine picker
// through the global below, so each answer a routine receives consumes the next bytes.
struct Input {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  bool done() const { return pos >= size; }
  // Past the end this yields 0 without moving pos, so reads after exhaustion are harmless and
  // done() stays true.
  std::uint8_t byte() { return done() ? 0 : data[pos++]; }
  std::string text() {
    // The length is the drawn byte modulo 16, capped by the bytes left; a byte of 0x23 gives 35 %
    // 16 = 3 characters.
    const std::size_t n = std::min<std::size_t>(byte() % 16, size - std::min(pos, size));
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return s;
  }
};

// Reset for every input in LLVMFuzzerTestOneInput; all drawing goes through this one cursor.
Input input;

class DrawnObject final : public eng::Dispatch {
 public:
  // The id is always 0; a 0xFF byte or an exhausted input makes the name unknown, so lookups fail
  // on demand.
  eng::OleStatus lookup(std::string_view, eng::DispId& id) override {
    id = 0;
    if (input.done()) return eng::kOleUnknownName;
    return input.byte() == 0xFF ? eng::kOleUnknownName : eng::kOleOk;
  }
  eng::OleStatus invoke(eng::DispId, eng::DispatchFlags, std::span<Variant>, eng::ByRefMask,
                        Variant* result) override {
    if (input.done()) return eng::kOleException;
    const std::uint8_t kind = input.byte();
    Variant v;
    // The kind byte modulo 10 picks the answer; 45 gives 5, an empty Variant, and 9 returns a
    // failure status without touching the result.
    switch (kind % 10) {
      case 0:
        // The byte is read as signed before the remainder, so counts range from -5 to 5; 0xF9 is
        // -7, and -7 % 6 gives -1.
        v = Variant(static_cast<std::int32_t>(static_cast<std::int8_t>(input.byte())) % 6);
        break;
      case 1:
        v = Variant::fromOleStr(input.text());
        break;
      case 2:
      case 3:
      case 4:
        // Nested objects draw their own answers from the same cursor, so object graphs of any
        // depth arise.
        v = Variant(eng::DispatchPtr(eng::makeIntrusive<DrawnObject>()));
        break;
      case 5:
        break;  // empty
      case 6:
        v = Variant::null();
        break;
      case 7:
        // Spreads 0..255 over about -3.0 to 33.43, giving negative and fractional counts.
        v = Variant(static_cast<double>(input.byte()) / 7.0 - 3.0);
        break;
      case 8:
        v = Variant(input.byte() % 2 == 0);
        break;
      default:
        return kind % 2 ? eng::kOleException : eng::kOleMemberNotFound;
    }
    // Callers may pass no result slot; the status is still success.
    if (result) *result = std::move(v);
    return eng::kOleOk;
  }
};

Variant drawnHandle() {
  // Two of the four remainders give a live object, so handles are mostly usable, with empty and
  // null mixed in.
  switch (input.byte() % 4) {
    case 0:
      return Variant();
    case 1:
      return Variant::null();
    default:
      return Variant(eng::DispatchPtr(eng::makeIntrusive<DrawnObject>()));
  }
}

// Creation of any of these servers yields a drawn object instead of a real one.
void registerServers() {
  for (const char* progId : {"V77.Application", "V8.Application", "v8.COMConnector"})
    eng::RegisterProgId(progId, [] { return eng::DispatchPtr(eng::makeIntrusive<DrawnObject>()); });
}

// Runs one routine, chosen by a byte, on a handle and texts drawn from the input.
void runOne(kv::LineList& list) {
  namespace lib = kv::lib;
  // Bit 0x80 replaces the list with null, bit 0x40 feeds the boolean arguments, and the value
  // modulo 36 picks the routine; 0xC5 is 197, which selects case 17 with no list and the flag set.
  const std::uint8_t which = input.byte();
  kv::LineList* l = which & 0x80 ? nullptr : &list;
  const std::string id = input.text(), id2 = input.text();
  Variant h = drawnHandle();
  switch (which % 36) {
    case 0: {
      // Optionally offers the handle as a running instance, then revokes it so the next run starts
      // without one.
      if (input.byte() % 2) eng::RegisterActiveObject("V77.Application", h.dispatch());
      lib::ConnectTo_1Cv7(id, id2, "");
      eng::RevokeActiveObject("V77.Application");
      break;
    }
    case 1:
      lib::DisconnectFrom_1Cv7(h);
      break;
    case 2:
      lib::CreateObject_1Cv7(h, id);
      break;
    case 3:
      lib::DestroyObject_1Cv7(h);
      break;
    case 4:
      lib::GetProperty_1Cv7(h, l, which & 0x40);
      break;
    case 5:
      lib::Get_Count_SbCnts_1Cv7(h);
      break;
    case 6:
      lib::Get_Count_Consts_1Cv7(h);
      break;
    case 7:
      lib::Get_Count_Regs_1Cv7(h);
      break;
    case 8:
      lib::Get_Count_TypeDocs_1Cv7(h);
      break;
    case 9:
      // The signed byte keeps the register kind between -3 and 3.
      lib::Get_Regs_to_List_1Cv7(h, static_cast<std::int8_t>(input.byte()) % 4, l);
      break;
    case 10:
      lib::Get_SbCnts_to_List_1Cv7(h, l);
      break;
    case 11:
      lib::Get_TypeDocs_to_List_1Cv7(h, l);
      break;
    case 12:
      lib::Get_Consts_to_List_1Cv7(h, l);
      break;
    case 13:
      lib::Get_CountAttrOfReg_1Cv7(h, id);
      break;
    case 14:
      lib::Get_CountMeasureOfReg_1Cv7(h, id);
      break;
    case 15:
      lib::Get_CountResOfReg_1Cv7(h, id);
      break;
    case 16:
      lib::Get_AttrOfReg_to_List_1Cv7(h, id, l);
      break;
    case 17:
      lib::Get_MeasureOfReg_to_List_1Cv7(h, id, l);
      break;
    case 18:
      lib::Get_ResOfReg_to_List_1Cv7(h, id, l);
      break;
    case 19:
      lib::Get_AttrCommonOfDocs_to_List_1Cv7(h, l);
      break;
    case 20:
      lib::Get_AttrHeadOfDoc_to_List_1Cv7(h, id, l);
      break;
    case 21:
      lib::Get_AttrTableOfDoc_to_List_1Cv7(h, id, l);
      break;
    case 22:
      lib::Get_AttrOfDoc_to_List_1Cv7(h, id, l);
      break;
    case 23:
      lib::Get_CountAttrCommonOfDocs_1Cv7(h);
      break;
    case 24:
      lib::Get_CountAttrHeadOfDoc_1Cv7(h, id);
      break;
    case 25:
      lib::Get_CountAttrTableOfDoc_1Cv7(h, id);
      break;
    case 26:
      lib::Get_CountAttrOfDoc_1Cv7(h, id);
      break;
    case 27:
      lib::Get_CountAttrOfSbcnt_1Cv7(h, id);
      break;
    case 28:
      lib::Get_AttrOfSbcnt_to_List_1Cv7(h, id, l);
      break;
    case 29:
      lib::Get_InfoAttrOfSbcnt_to_List_1Cv7(h, id, id2, l);
      break;
    case 30:
      lib::Get_InfoSbcnt_to_List_1Cv7(h, id, l);
      break;
    case 31:
      lib::ConnectTo_1Cv8(id, id2, which & 0x40);
      break;
    case 32:
      lib::ConnectTo_1Cv8_COM(id, id2);
      break;
    case 33:
      lib::DisconnectFrom_1Cv8(h);
      break;
    default:
      lib::Get_Count_TypeDocs_1Cv7(h);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A function-local static, so the servers are registered once per process rather than per input.
  static const bool registered = (registerServers(), true);
  (void)registered;
  input = Input{data, size, 0};
  kv::LineList list;
  // Each runOne reads at least the routine byte, so the loop ends once the input is consumed.
  while (!input.done()) {
    try {
      // Only ScriptError is caught; any other exception escapes and is reported as a failure.
      runOne(list);
    } catch (const kv::engine::ScriptError&) {
    }
  }
  return 0;
}
