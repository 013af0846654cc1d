/*
 * Runs the late-bound calls of the Kvoran.Tools automation object against its host. invoke turns
 * the dispatch flags into a call kind and an AutomationError into a status. callMember finds the
 * table entry, checks the argument count and the nesting depth, and counts the call. call coerces
 * each argument to its parameter type, then runs the member: window members and batches go through
 * the host, evaluation through the shared script, and the bridge members through a table of
 * routines keyed by dispatch id. Any other exception a member throws becomes an Exception status
 * carrying its text.
 */
#include "app/automation/tools_object.h"

#include <cmath>
#include <exception>

#include "app/automation/batch.h"
#include "app/dispatch/introspection.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/finally.h"
#include "library/bridges/onec.h"
#include "library/files/files.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"

namespace kv::app::automation {

using engine::Variant;

namespace {

std::string memberText(const ToolsEntry& e, std::string_view what) {
  return std::string(e.name) + ": " + std::string(what);
}

// The text is trimmed before it is split, so whitespace around it does not reach the first or last
// line.
LineList linesOfText(std::string_view text) {
  LineList lines;
  lines.setText(lib::Trim(text));
  return lines;
}

// The 1C:Enterprise members over the bridge's routines of the same names, by dispatch id, the
// arguments already in their parameters' types: a list routine fills a fresh list whose text
// is the result, a count routine gives its count, the rest their own results.
// ORDER: any; looked up by id.
struct OneCMember {
  DispId dispId;
  Variant (*call)(const Variant* a);
};

// Fills a fresh list through the given routine and returns the list's whole text as the result.
template <class Fill>
Variant listText(Fill fill) {
  LineList list;
  fill(&list);
  return Variant(list.text());
}

// Counts come back as 32-bit signed values, matching the Long result type in the table.
Variant count(int n) {
  return Variant(static_cast<std::int32_t>(n));
}

// The a array holds the coerced arguments in parameter order; e.g. a[1] of Get_Regs_to_List_1Cv7
// is NrMode, already a Long.
constexpr OneCMember kOneCMembers[] = {
    {DispId::ConnectTo_1Cv7,
     [](const Variant* a) {
       return lib::ConnectTo_1Cv7(a[0].toString(), a[1].toString(), a[2].toString());
     }},
    {DispId::FindAndShow_1Cv7,
     [](const Variant* a) {
       return Variant::fromLongWord(lib::FindAndShow_1Cv7(a[0].toString()));
     }},
    {DispId::Get_SbCnts_to_List_1Cv7,
     [](const Variant* a) {
       return listText([&](LineList* l) { lib::Get_SbCnts_to_List_1Cv7(a[0], l); });
     }},
    {DispId::Get_Count_SbCnts_1Cv7,
     [](const Variant* a) { return count(lib::Get_Count_SbCnts_1Cv7(a[0])); }},
    {DispId::Get_CountAttrOfSbcnt_1Cv7,
     [](const Variant* a) { return count(lib::Get_CountAttrOfSbcnt_1Cv7(a[0], a[1].toString())); }},
    {DispId::Get_AttrOfSbcnt_to_List_1Cv7,
     [](const Variant* a) {
       return listText(
           [&](LineList* l) { lib::Get_AttrOfSbcnt_to_List_1Cv7(a[0], a[1].toString(), l); });
     }},
    {DispId::Get_InfoSbcnt_to_List_1Cv7,
     [](const Variant* a) {
       return listText(
           [&](LineList* l) { lib::Get_InfoSbcnt_to_List_1Cv7(a[0], a[1].toString(), l); });
     }},
    {DispId::Get_InfoAttrOfSbcnt_to_List_1Cv7,
     [](const Variant* a) {
       return listText([&](LineList* l) {
         lib::Get_InfoAttrOfSbcnt_to_List_1Cv7(a[0], a[1].toString(), a[2].toString(), l);
       });
     }},
    {DispId::Get_TypeDocs_to_List_1Cv7,
     [](const Variant* a) {
       return listText([&](LineList* l) { lib::Get_TypeDocs_to_List_1Cv7(a[0], l); });
     }},
    {DispId::Get_Regs_to_List_1Cv7,
     [](const Variant* a) {
       return listText([&](LineList* l) { lib::Get_Regs_to_List_1Cv7(a[0], a[1].toInt(), l); });
     }},
    {DispId::Get_Consts_to_List_1Cv7,
     [](const Variant* a) {
       return listText([&](LineList* l) { lib::Get_Consts_to_List_1Cv7(a[0], l); });
     }},
    {DispId::Get_Count_TypeDocs_1Cv7,
     [](const Variant* a) { return count(lib::Get_Count_TypeDocs_1Cv7(a[0])); }},
    {DispId::Get_Count_Regs_1Cv7,
     [](const Variant* a) { return count(lib::Get_Count_Regs_1Cv7(a[0])); }},
    {DispId::Get_Count_Consts_1Cv7,
     [](const Variant* a) { return count(lib::Get_Count_Consts_1Cv7(a[0])); }},
    {DispId::CreateObject_1Cv7,
     [](const Variant* a) { return lib::CreateObject_1Cv7(a[0], a[1].toString()); }},
    {DispId::GetProperty_1Cv7,
     [](const Variant* a) {
       // A positive YesUpCaseNameProp sets the routine's flag; zero or a negative value clears it.
       return listText([&](LineList* l) { lib::GetProperty_1Cv7(a[0], l, a[1].toInt() > 0); });
     }},
};

// Returns nullptr for an id with no routine, and call then reports that member as not available.
const OneCMember* oneCMember(DispId dispId) {
  for (const OneCMember& m : kOneCMembers)
    if (m.dispId == dispId) return &m;
  return nullptr;
}

}  // namespace

// Only an instance made for an outside client tells the host that automation mode begins.
ToolsObject::ToolsObject(ToolsHost& host, Client client) : host_(host) {
  if (client == Client::Outside) host_.clientObjectCreated();
}

// For a property id, the call kind picks the get or the put row. For a method id, a put is refused
// and a get is served as a method call. Any id without a row throws MemberNotFound carrying the
// number.
const ToolsEntry& ToolsObject::entryFor(int dispId, CallKind kind) {
  const ToolsEntry* e = nullptr;
  if (IsProperty(dispId)) {
    e = EntryOf(dispId,
                kind == CallKind::PropertyPut ? EntryKind::PropertyPut : EntryKind::PropertyGet);
  } else if (kind != CallKind::PropertyPut) {
    e = EntryOf(dispId, EntryKind::Method);
  }
  if (!e)
    throw AutomationError(OleStatus::MemberNotFound, "Member not found: " + std::to_string(dispId));
  return *e;
}

Variant CoerceArgument(const Variant& value, ParamType type) {
  try {
    switch (type) {
      case ParamType::Text:
        if (value.isArray() || value.type() == engine::varDispatch) break;
        return Variant(value.toString());
      case ParamType::Long: {
        if (value.isArray() || value.type() == engine::varDispatch) break;
        if (value.isFloat()) {
          const double d = std::nearbyint(value.toDouble());
          // The range test is written as a negation, so a NaN, which fails every comparison, falls
          // through to the mismatch.
          if (!(d >= -2147483648.0 && d <= 2147483647.0)) break;
          return Variant(static_cast<std::int32_t>(d));
        }
        const std::int64_t i = value.toInt64();
        if (i < INT32_MIN || i > INT32_MAX) break;
        return Variant(static_cast<std::int32_t>(i));
      }
      case ParamType::ULong: {
        if (value.isArray() || value.type() == engine::varDispatch) break;
        const double d = value.isFloat() ? std::nearbyint(value.toDouble())
                                         : static_cast<double>(value.toInt64());
        // -1 and NaN fail here; 4294967295 is the largest value accepted.
        if (!(d >= 0 && d <= 4294967295.0)) break;
        return Variant::fromLongWord(static_cast<std::uint32_t>(d));
      }
      case ParamType::Variant:
        // Any value passes through unchanged.
        return value;
    }
  } catch (const engine::ScriptError&) {
  }
  throw AutomationError(OleStatus::TypeMismatch, "Type mismatch");
}

engine::OleStatus ToolsObject::lookup(std::string_view name, engine::DispId& id) {
  id = DispIdOfName(name);
  return id < 0 ? engine::kOleUnknownName : engine::kOleOk;
}

engine::OleStatus ToolsObject::invoke(engine::DispId memberId, engine::DispatchFlags flags,
                                      std::span<Variant> args, engine::ByRefMask /*byRef*/,
                                      Variant* result) {
  // Put wins when both bits are set; with neither bit set, the call is a property read.
  const CallKind k = (flags & engine::kDispatchPropertyPut) ? CallKind::PropertyPut
                     : (flags & engine::kDispatchMethod)    ? CallKind::Method
                                                            : CallKind::PropertyGet;
  try {
    Variant r = callMember(memberId, k, args);
    // With a null result pointer the member still runs and its value is dropped.
    if (result) *result = std::move(r);
    return engine::kOleOk;
  } catch (const AutomationError& e) {
    return static_cast<engine::OleStatus>(e.status());
  }
}

Variant ToolsObject::callMember(int memberId, CallKind kind, std::span<Variant> args) {
  const ToolsEntry& entry = entryFor(memberId, kind);
  // The count must match exactly; no parameter is optional.
  if (static_cast<int>(args.size()) != entry.paramCount)
    throw AutomationError(OleStatus::BadParamCount,
                          memberText(entry, "Invalid number of parameters"));
  // At the depth limit a batch sets the busy status and returns 0, the same value as a failed run;
  // every other member gets a Busy error.
  if (host_.nestedCalls >= kMaxNestedCalls) {
    // A batch answers as it does while the engine is busy; the other members are refused.
    if (entry.dispId == DispId::ExecuteBatch || entry.dispId == DispId::ExecuteBatchF) {
      host_.setBatchStatus(kStatusBusy);
      return Variant(0);
    }
    throw AutomationError(OleStatus::Busy, std::string(kEngineBusy));
  }
  ++host_.nestedCalls;
  // Restores the count on every exit, including an exception thrown by the member.
  const engine::Finally nested([this] { --host_.nestedCalls; });
  try {
    return call(entry, args);
  } catch (const AutomationError&) {
    throw;
  } catch (const std::exception& e) {
    throw AutomationError(OleStatus::Exception, std::string(engine::ExceptionText(e)));
  }
}

Variant ToolsObject::call(const ToolsEntry& entry, std::span<Variant> args) {
  // Arguments in the member's types; in-out ones stay in args for the write-back.
  Variant a[3];
  for (int i = 0; i < entry.paramCount; ++i)
    a[i] = CoerceArgument(args[std::size_t(i)], entry.params[std::size_t(i)].type);
  auto text = [&a](int i) { return a[i].toString(); };
  auto num = [&a](int i) { return a[i].toInt(); };
  engine::TfsScript& script = host_.calculator().script();

  switch (entry.dispId) {
    case DispId::Visible:
      if (entry.kind == EntryKind::PropertyGet) return Variant(host_.windowVisible() ? 1 : 0);
      // Zero or a negative value hides the window; any positive value shows it.
      if (num(0) <= 0) {
        host_.setWindowVisible(false);
      } else {
        // Stay-on-top for a moment brings the window to the front.
        host_.setWindowVisible(true);
        host_.setWindowStayOnTop(true);
        // The pump lets the window system handle the raise before stay-on-top is cleared again.
        host_.pumpMessages();
        host_.setWindowStayOnTop(false);
      }
      return Variant();
    case DispId::StayOnTop:
      if (entry.kind == EntryKind::PropertyGet) return Variant(host_.windowStayOnTop() ? 1 : 0);
      if (num(0) <= 0) {
        host_.setWindowStayOnTop(false);
      } else {
        // Turning stay-on-top on also shows the window; turning it off leaves visibility as it is.
        host_.setWindowVisible(true);
        host_.setWindowStayOnTop(true);
      }
      return Variant();
    case DispId::GetListFiles: {
      LineList files;
      // The list is lent to the library routine by id for the length of the call, and its text
      // becomes the result.
      const lib::BorrowedList borrowed(files);
      lib::GetListFiles(lib::Trim(text(0)), borrowed.id());
      return Variant(files.text());
    }
    case DispId::SYS_ShowWindow: {
      const std::uint32_t wnd = static_cast<std::uint32_t>(a[0].toInt64());
      const int flag = num(1);
      // A zero window or a flag outside 0..10 returns 0 without touching the host; e.g. (123, 5)
      // calls the host and returns 1.
      if (wnd == 0 || flag < 0 || flag > 10) return Variant(0);
      host_.showDesktopWindow(wnd, flag);
      return Variant(1);
    }
    case DispId::EvalExpr: {
      const std::string expr = text(0);
      // A blank expression returns an empty value without registering or changing the script.
      if (lib::AllTrim(expr).empty()) return Variant();
      host_.calculator().RegisterIfNeeded();
      // The syntax is reset first, so an unknown language code leaves PascalScript set and returns
      // empty.
      script.SyntaxType = "PascalScript";
      const std::string_view language = LanguageOfCode(num(1));
      if (language.empty()) return Variant();
      script.SyntaxType = language;
      // Busy while it runs: a batch that its pumps bring must not reset the script under it.
      const auto evaluating = host_.calculator().evaluationScope();
      const ClientRunScope running(host_, script);
      return script.Evaluate(lib::Trim(expr));
    }
    case DispId::DisconnectFrom_1Cv7:  // the variant goes back unassigned
      // Passes the caller's args rather than the coerced copy, so whatever the routine does to the
      // variant reaches the in-out write-back.
      return Variant(lib::DisconnectFrom_1Cv7(args[0]) ? 1 : 0);
    case DispId::DestroyObject_1Cv7:
      return Variant(lib::DestroyObject_1Cv7(args[0]) ? 1 : 0);
    case DispId::ExecuteBatch:
    case DispId::ExecuteBatchF: {
      // The status starts as unknown, and ExecuteBatch_Result later reads whatever status the run
      // leaves behind.
      std::string status(kStatusUnknown);
      host_.setBatchStatus(status);
      const LineList consts = linesOfText(text(2));
      bool ok;
      if (entry.dispId == DispId::ExecuteBatch) {
        const LineList lines = linesOfText(text(0));
        ok = RunBatch(host_, num(1), &lines, status, &consts);
      } else {
        ok = RunBatchFile(host_, num(1), text(0), status, &consts);
      }
      return Variant(ok ? 1 : 0);
    }
    case DispId::ExecuteBatch_Result:
      return Variant(host_.batchStatus());
    case DispId::fs_GetVal:
      host_.calculator().RegisterIfNeeded();
      return ScriptItemValue(&script, text(0));
    default:
      // Every remaining id goes to the bridge table; an id missing from it throws an Exception
      // error.
      if (const OneCMember* m = oneCMember(entry.dispId)) return m->call(a);
      throw AutomationError(OleStatus::Exception, memberText(entry, "not available"));
  }
}

}  // namespace kv::app::automation
