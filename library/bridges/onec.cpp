/*
 * Connects to the 1C:Enterprise 7.7 and 8 applications and reads a 7.7 configuration's metadata
 * into line lists, calling every 1C member by name through the engine's late-binding channel. Most
 * reads start from the application handle, fetch its Метаданные() object anew, and then go down to
 * a collection, an element or a member. A MetaPath names one collection, either of the
 * configuration or of one identified element. step walks such a path to a count or an element, and
 * fillIds and the guarded helpers build on it. Each public routine checks its list pointer,
 * empties the list, then checks the handle and the identifier before any call to 1C.
 */
#include "library/bridges/onec.h"

#include <array>
#include <string>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/desktop/net.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"

namespace kv::lib {

using namespace kv::cp1251::literals;

using engine::Variant;

namespace {

// Member names of the 1C object model, letter for letter (CP1251).
constexpr std::string_view kMetadata = "Метаданные"_cp1251;
constexpr std::string_view kIdentifier = "Идентификатор"_cp1251;
constexpr std::string_view kChosen = "Выбран"_cp1251;
constexpr std::string_view kOwner = "Владелец"_cp1251;
constexpr std::string_view kDocument = "Документ"_cp1251;
constexpr std::string_view kCatalogue = "Справочник"_cp1251;
constexpr std::string_view kRegister = "Регистр"_cp1251;
constexpr std::string_view kConstant = "Константа"_cp1251;
constexpr std::string_view kCommonDocAttr = "ОбщийРеквизитДокумента"_cp1251;
constexpr std::string_view kHeadAttr = "РеквизитШапки"_cp1251;
constexpr std::string_view kTableAttr = "РеквизитТабличнойЧасти"_cp1251;
constexpr std::string_view kAttribute = "Реквизит"_cp1251;
constexpr std::string_view kResource = "Ресурс"_cp1251;
constexpr std::string_view kDimension = "Измерение"_cp1251;
constexpr std::string_view kRegisterKind = "ТипРегистра"_cp1251;
constexpr std::string_view kBalance = "Остатки"_cp1251;
constexpr std::string_view kTurnover = "Обороты"_cp1251;
// The one property read as an integer rather than a text.
constexpr std::string_view kDirectDelete = "НепосредственноеУдалениеОбъектов"_cp1251;
// 1С:Предприятие (the second character is the Cyrillic С)
constexpr std::string_view kDefaultCaption = "1С:Предприятие"_cp1251;
// Passed to SYS_ShowWindow by FindAndShow_1Cv7 once a matching window is found.
constexpr int kShowCommand = 5;  // SW_SHOW

// The configuration properties, in the order of their lines ("ДлинаСуммыОперация" is the
// member's real name).
constexpr std::array<std::string_view, 50> kProperties = {
    "Идентификатор"_cp1251,
    "ПолныйИдентификатор"_cp1251,
    "Синоним"_cp1251,
    "Комментарий"_cp1251,
    "АвторКороткаяИнформация"_cp1251,
    "АвторРазвернутаяИнформация"_cp1251,
    "Пароль"_cp1251,
    "Язык"_cp1251,
    "Округление"_cp1251,
    "НепосредственноеУдалениеОбъектов"_cp1251,
    "ОбщийРеквизитДокумента"_cp1251,
    "МаксДлинаКодаСчета"_cp1251,
    "ДлинаНаименованияСчета"_cp1251,
    "КоличУчетТолькоПоАналитике"_cp1251,
    "МаксимальноеКоличествоСубконто"_cp1251,
    "СпособРедактированияСчетов"_cp1251,
    "ОсновнаяФормаПланаСчетов"_cp1251,
    "ОсновнаяФормаПланаСчетовДляВыбора"_cp1251,
    "ДлинаСодержанияОперации"_cp1251,
    "ДлинаСуммыОперация"_cp1251,
    "ТочностьСуммыОперации"_cp1251,
    "РазделятьТриадыСуммыОперации"_cp1251,
    "РежимРасчетаСуммыОперации"_cp1251,
    "СуммаОперацииПоВалютнойСумме"_cp1251,
    "РежимРасчетаСуммыОперацииВыбирается"_cp1251,
    "РедактироватьОперациюДокумента"_cp1251,
    "ОсновнаяФормаЖурналаОпераций"_cp1251,
    "ОсновнаяФормаЖурналаОперацийДляВыбора"_cp1251,
    "ДлинаСуммыПроводки"_cp1251,
    "ТочностьСуммыПроводки"_cp1251,
    "РазделятьТриадыСуммыПроводки"_cp1251,
    "ДлинаВалютнойСуммыПроводки"_cp1251,
    "ТочностьВалютнойСуммыПроводки"_cp1251,
    "РазделятьТриадыВалютнойСуммыПроводки"_cp1251,
    "ДлинаКоличестваПроводки"_cp1251,
    "ТочностьКоличестваПроводки"_cp1251,
    "РазделятьТриадыКоличестваПроводки"_cp1251,
    "ОтборПоСчету"_cp1251,
    "ОтборПоДтКт"_cp1251,
    "ГлубинаОтбораПоСчету"_cp1251,
    "ОтборПоСуммеОперации"_cp1251,
    "ОтборПоСодержаниюОперации"_cp1251,
    "ОтборПоВалютеПроводки"_cp1251,
    "ОтборПоСуммеПроводки"_cp1251,
    "ОтборПоВалютнойСуммеПроводки"_cp1251,
    "ОтборПоКоличествоПроводки"_cp1251,
    "ОтборПоПлануСчетов"_cp1251,
    "РазрешеныСложныеПроводки"_cp1251,
    "ОсновнаяФормаЖурналаПроводок"_cp1251,
    "ОсновнаяФормаЖурналаПроводокВПредставленииОперации"_cp1251,
};
// Adding or dropping a name breaks the build here, so GetProperty_1Cv7 always writes exactly 50
// lines.
static_assert(kProperties.size() == 50);

// A catalogue's and a catalogue attribute's described members, in line order.
constexpr std::string_view kCatalogueInfo[] = {
    "Идентификатор"_cp1251,
    "Синоним"_cp1251,
    "ТипКода"_cp1251,
    "ДлинаКода"_cp1251,
    "СерииКодов"_cp1251,
    "ДлинаНаименования"_cp1251,
    "ОсновноеПредставление"_cp1251,
    "КонтрольУникальности"_cp1251,
    "АвтоНумерация"_cp1251,
    "КоличествоУровней"_cp1251,
    "ГруппыВпереди"_cp1251,
    "СпособРедактирования"_cp1251,
    "ЕдинаяФормаЭлемента"_cp1251,
    "Комментарий"_cp1251,
};
// Read by describe for a catalogue attribute in Get_InfoAttrOfSbcnt_to_List_1Cv7; each name is
// both the member called and the line's key.
constexpr std::string_view kAttributeInfo[] = {
    "Идентификатор"_cp1251,
    "Синоним"_cp1251,
    "Тип"_cp1251,
    "Вид"_cp1251,
    "Периодический"_cp1251,
    "Длина"_cp1251,
    "Точность"_cp1251,
    "Неотрицательный"_cp1251,
    "РазделятьТриады"_cp1251,
    "Сортировка"_cp1251,
    "Отбор"_cp1251,
    "Использование"_cp1251,
    "ИзменяетсяДокументами"_cp1251,
    "РучноеИзменение"_cp1251,
    "Комментарий"_cp1251,
};

// Every member of the bridge is called as a method that returns a value.
Variant call(const Variant& object, std::string_view member, std::span<Variant> args = {},
             engine::ByRefMask byRef = 0) {
  // Bit i of byRef marks args[i] as passed by reference. For example, 0b110 in ConnectTo_1Cv7
  // passes the second and third arguments by reference and the first by value.
  return engine::CallMember(object, member, engine::kDispatchMethod, args, byRef, true);
}

Variant oleText(std::string_view s) {
  return Variant::fromOleStr(s);
}

// M.<collection>(arg), with M read anew.
Variant elementOf(const Variant& app, std::string_view collection, Variant arg) {
  // The argument is moved into a local array so that the span passed to call has storage that
  // outlives the nested call.
  Variant args[] = {std::move(arg)};
  // Метаданные() is fetched on every lookup, so each element costs two calls to 1C.
  return call(call(app, kMetadata), collection, args);
}

// What the presence tests answer: present when greater than 0 by the value rules.
bool chosen(const Variant& object) {
  // A Выбран() answer of 1 gives true; 0 or a negative answer gives false.
  return engine::compareOp(engine::CmpOp::Gt, call(object, kChosen), Variant(0));
}

std::string textOf(const Variant& v) {
  return v.toString();
}

// One metadata collection: M.<collection>() counts and M.<collection>(j) are its elements;
// with a member, the collection of one element, M.<collection>(id).<member>().
struct MetaPath {
  std::string_view collection;
  std::string_view member;  // empty for a collection of the configuration itself
};

constexpr MetaPath kDocs{kDocument, {}};
constexpr MetaPath kCatalogues{kCatalogue, {}};
constexpr MetaPath kRegisters{kRegister, {}};
constexpr MetaPath kConstants{kConstant, {}};
constexpr MetaPath kCommonAttrs{kCommonDocAttr, {}};
constexpr MetaPath kHeadAttrs{kDocument, kHeadAttr};
constexpr MetaPath kTableAttrs{kDocument, kTableAttr};
constexpr MetaPath kCatalogueAttrs{kCatalogue, kAttribute};
constexpr MetaPath kRegisterAttrs{kRegister, kAttribute};
constexpr MetaPath kRegisterResources{kRegister, kResource};
constexpr MetaPath kRegisterDimensions{kRegister, kDimension};

// The collection's element j (Variant(j)) or its count (no argument).
Variant step(const Variant& app, const MetaPath& path, std::string_view id, Variant* position) {
  // A configuration collection counts itself with M.<collection>() and gives its element j with
  // M.<collection>(j).
  if (path.member.empty()) {
    if (position) return elementOf(app, path.collection, *position);
    return call(call(app, kMetadata), path.collection);
  }
  // The owner element is looked up by its identifier text on every step. fillIds therefore repeats
  // this lookup once for the count and once more for each element.
  const Variant owner = elementOf(app, path.collection, oleText(id));
  if (!position) return call(owner, path.member);
  // The position is copied because the argument array needs a Variant of its own.
  Variant args[] = {*position};
  return call(owner, path.member, args);
}

int countOf(const Variant& app, const MetaPath& path, std::string_view id) {
  return step(app, path, id, nullptr).toInt();
}

// The trimmed identifiers of every element, added to the list; gives the list's count.
int fillIds(const Variant& app, const MetaPath& path, std::string_view id, kv::LineList& list) {
  // The count is widened to 64 bits so that ++j cannot overflow when 1C answers INT32_MAX.
  const std::int64_t n = countOf(app, path, id);
  for (std::int64_t j = 1; j <= n; ++j) {
    Variant position(static_cast<std::int32_t>(j));
    // Positions run from 1 to n. Each element's Идентификатор() is read, turned to text, trimmed
    // and appended.
    list.add(Trim(textOf(call(step(app, path, id, &position), kIdentifier))));
  }
  // The list's count is returned rather than n. It differs from n only when the list held lines
  // before the call.
  return list.count();
}

int guardedCount(const Variant& app, const MetaPath& path) {
  // An empty handle gives 0 without any call to 1C.
  return app.isEmpty() ? 0 : countOf(app, path, {});
}

int guardedCount(const Variant& app, const MetaPath& path, std::string_view id) {
  // The trimmed identifier is the one sent to 1C. For example, " Счет " is looked up as "Счет",
  // and a blank identifier gives 0.
  const std::string trimmed = Trim(id);
  if (app.isEmpty() || trimmed.empty()) return 0;
  return countOf(app, path, trimmed);
}

int guardedList(const Variant& app, const MetaPath& path, kv::LineList* list) {
  if (!list) return 0;
  // The list is emptied before the handle is tested, so a caller's old lines are gone even when
  // there is no connection.
  list->clear();
  if (app.isEmpty()) return 0;
  return fillIds(app, path, {}, *list);
}

int guardedList(const Variant& app, const MetaPath& path, std::string_view id, kv::LineList* list) {
  if (!list) return 0;
  list->clear();
  const std::string trimmed = Trim(id);
  if (app.isEmpty() || trimmed.empty()) return 0;
  return fillIds(app, path, trimmed, *list);
}

// name=value lines through the list's Values: an empty value leaves no line.
template <std::size_t N>
void describe(const Variant& object, const std::string_view (&names)[N], kv::LineList& list) {
  // Each name costs one call on the object. The answer is converted to text and trimmed on both
  // sides before it is stored under that name.
  for (std::string_view name : names) list.setValue(name, AllTrim(textOf(call(object, name))));
}

bool release(Variant& handle) {
  // The result reports whether a reference was held. Assigning an empty Variant drops the
  // reference, and no member of the object is called.
  const bool linked = !handle.isEmpty();
  handle = Variant();
  return linked;
}

// An answer of false refuses the log-in; an answer that does not convert raises.
bool refused(const Variant& answer) {
  return !answer.toBool();
}

}  // namespace

// ---- connections and objects

Variant ConnectTo_1Cv7(std::string_view Name_1C_ole, std::string_view InitLine,
                       std::string_view EmptyString) {
  // A blank ProgID falls back to the 7.7 application's.
  std::string progId = AllTrim(Name_1C_ole);
  if (progId.empty()) progId = "V77.Application";
  const std::string initLine = AllTrim(InitLine);
  const std::string emptyString = AllTrim(EmptyString);
  // The class is looked up first, so an unregistered ProgID raises the invalid-class-string error
  // before any attempt to attach or create.
  if (engine::OleFailed(engine::LookupClass(progId)))
    engine::raise(engine::msg::kInvalidClassString);
  Variant app;
  const engine::OleStatus s = engine::GetActiveObject(progId, app);
  if (s == engine::kOleOk) return app;  // a running instance is shared as it is
  // Only the not-running status goes on to create a new instance; any other failure is raised with
  // the ProgID.
  if (s != engine::kOleNotRunning) engine::RaiseOleError(s, progId);
  app = engine::CreateOleObject(progId);
  // RMTrade is read from the new instance and passed by value; the init line and the empty string
  // go by reference (mask 0b110).
  Variant args[] = {call(app, "RMTrade"), oleText(initLine), oleText(emptyString)};
  // On a refused Initialize the local handle is dropped when the function returns, and the caller
  // gets an empty value.
  if (refused(call(app, "Initialize", args, 0b110))) return Variant();
  return app;
}

bool DisconnectFrom_1Cv7(Variant& handle1C) {
  return release(handle1C);
}

bool DestroyObject_1Cv7(Variant& handleObject) {
  return release(handleObject);
}

bool DisconnectFrom_1Cv8(Variant& handle1C) {
  return release(handle1C);
}

std::uint32_t FindAndShow_1Cv7(std::string_view sCaption_1C) {
  std::string caption = AllTrim(sCaption_1C);
  // A blank caption searches for the default 1С:Предприятие caption.
  if (caption.empty()) caption = kDefaultCaption;
  const std::uint32_t window = SYS_Get_hWND_Window(caption);
  // A zero window means no match, so nothing is shown and 0 is returned.
  if (window != 0) SYS_ShowWindow(window, kShowCommand);
  return window;
}

Variant CreateObject_1Cv7(const OneCHandle& handle1C, std::string_view NameObj) {
  // An empty handle gives an empty result without calling 1C.
  if (handle1C.isEmpty()) return Variant();
  Variant args[] = {oleText(NameObj)};
  // The object name is passed by reference (mask 0b1).
  return call(handle1C, "CreateObject", args, 0b1);
}

namespace {

// A new instance connected with InitLine (by reference); empty when the caller keeps the
// refusal and Connect answers false.
Variant connect8(std::string_view name, std::string_view fallback, std::string_view initLine,
                 bool keepRefused) {
  std::string progId = Trim(name);
  // A blank name takes the default ProgID given by the caller.
  if (progId.empty()) progId = fallback;
  const std::string init = Trim(initLine);
  Variant object = engine::CreateOleObject(progId);
  // An empty object is returned as it is, without calling Connect.
  if (object.isEmpty()) return object;
  Variant args[] = {oleText(init)};
  const Variant answer = call(object, "Connect", args, 0b1);
  // With keepRefused set, the answer is ignored and the object is kept whatever Connect answered.
  // The answer is dropped when the function returns.
  if (!keepRefused && refused(answer)) return Variant();
  return object;
}

}  // namespace

Variant ConnectTo_1Cv8(std::string_view Name_1C_ole, std::string_view InitLine, bool Visible) {
  // Here a false answer from Connect yields an empty handle.
  Variant app = connect8(Name_1C_ole, "V8.Application", InitLine, false);
  if (app.isEmpty()) return app;
  Variant args[] = {Variant(Visible)};
  // Visible is set as a property put, not called as a method, and only after a successful Connect.
  engine::CallMember(app, "Visible", engine::kDispatchPropertyPut, args, 0, false);
  return app;
}

Variant ConnectTo_1Cv8_COM(std::string_view Name_1C_ole, std::string_view InitLine) {
  // The connection that Connect answers is released at once; the connector is the result.
  return connect8(Name_1C_ole, "v8.COMConnector", InitLine, true);
}

// ---- metadata

int GetProperty_1Cv7(const OneCHandle& handle1C, kv::LineList* ListProp, bool YesUpCaseNameProp) {
  // A missing list gives 0. The list is emptied before the handle test, as in the guarded helpers.
  if (!ListProp) return 0;
  ListProp->clear();
  if (handle1C.isEmpty()) return 0;
  for (std::string_view name : kProperties) {
    std::string line(name);
    line += '=';
    // Only the name and '=' are upper-cased; the value appended after them keeps its case.
    if (YesUpCaseNameProp) line = UpCaseCyrLatStr(line);
    // Метаданные() is fetched again for each of the 50 properties, so this loop makes 100 calls.
    const Variant value = call(call(handle1C, kMetadata), name);
    // For example, НепосредственноеУдалениеОбъектов answering 1 writes "…=1", while every other
    // value is written as trimmed text.
    line += name == kDirectDelete ? std::to_string(value.toInt()) : AllTrim(textOf(value));
    ListProp->add(std::move(line));
  }
  return ListProp->count();
}

// Each count routine pairs a MetaPath with the guards. The ones taking an identifier give 0 for a
// blank one.
int Get_Count_TypeDocs_1Cv7(const OneCHandle& handle1C) {
  return guardedCount(handle1C, kDocs);
}
int Get_Count_SbCnts_1Cv7(const OneCHandle& handle1C) {
  return guardedCount(handle1C, kCatalogues);
}
int Get_Count_Regs_1Cv7(const OneCHandle& handle1C) {
  return guardedCount(handle1C, kRegisters);
}
int Get_Count_Consts_1Cv7(const OneCHandle& handle1C) {
  return guardedCount(handle1C, kConstants);
}
int Get_CountAttrCommonOfDocs_1Cv7(const OneCHandle& handle1C) {
  return guardedCount(handle1C, kCommonAttrs);
}
int Get_CountAttrHeadOfDoc_1Cv7(const OneCHandle& handle1C, std::string_view idDoc) {
  return guardedCount(handle1C, kHeadAttrs, idDoc);
}
int Get_CountAttrTableOfDoc_1Cv7(const OneCHandle& handle1C, std::string_view idDoc) {
  return guardedCount(handle1C, kTableAttrs, idDoc);
}
int Get_CountAttrOfDoc_1Cv7(const OneCHandle& handle1C, std::string_view idDoc) {
  // Counts are 1C's answers: the sum wraps as 32-bit integers do.
  const auto head = static_cast<std::uint32_t>(Get_CountAttrHeadOfDoc_1Cv7(handle1C, idDoc));
  // Each part is guarded on its own. A blank idDoc makes the head and table counts 0, leaving only
  // the common count.
  const auto common = static_cast<std::uint32_t>(Get_CountAttrCommonOfDocs_1Cv7(handle1C));
  const auto table = static_cast<std::uint32_t>(Get_CountAttrTableOfDoc_1Cv7(handle1C, idDoc));
  // For example, head 3, common 2 and table 4 give 9. The unsigned sum wraps instead of
  // overflowing as a signed sum would.
  return static_cast<std::int32_t>(head + common + table);
}
int Get_CountAttrOfSbcnt_1Cv7(const OneCHandle& handle1C, std::string_view idSbcnt) {
  return guardedCount(handle1C, kCatalogueAttrs, idSbcnt);
}
int Get_CountAttrOfReg_1Cv7(const OneCHandle& handle1C, std::string_view idReg) {
  return guardedCount(handle1C, kRegisterAttrs, idReg);
}
int Get_CountResOfReg_1Cv7(const OneCHandle& handle1C, std::string_view idReg) {
  return guardedCount(handle1C, kRegisterResources, idReg);
}
int Get_CountMeasureOfReg_1Cv7(const OneCHandle& handle1C, std::string_view idReg) {
  return guardedCount(handle1C, kRegisterDimensions, idReg);
}

// Each list routine pairs a MetaPath with the guards, which empty the list and give its count.
int Get_TypeDocs_to_List_1Cv7(const OneCHandle& handle1C, kv::LineList* List) {
  return guardedList(handle1C, kDocs, List);
}
int Get_SbCnts_to_List_1Cv7(const OneCHandle& handle1C, kv::LineList* List) {
  return guardedList(handle1C, kCatalogues, List);
}
int Get_Consts_to_List_1Cv7(const OneCHandle& handle1C, kv::LineList* List) {
  return guardedList(handle1C, kConstants, List);
}
int Get_AttrCommonOfDocs_to_List_1Cv7(const OneCHandle& handle1C, kv::LineList* List) {
  return guardedList(handle1C, kCommonAttrs, List);
}
int Get_AttrHeadOfDoc_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idDoc,
                                   kv::LineList* List) {
  return guardedList(handle1C, kHeadAttrs, idDoc, List);
}
int Get_AttrTableOfDoc_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idDoc,
                                    kv::LineList* List) {
  return guardedList(handle1C, kTableAttrs, idDoc, List);
}
int Get_AttrOfSbcnt_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idSbcnt,
                                 kv::LineList* List) {
  return guardedList(handle1C, kCatalogueAttrs, idSbcnt, List);
}
int Get_AttrOfReg_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idReg,
                               kv::LineList* List) {
  return guardedList(handle1C, kRegisterAttrs, idReg, List);
}
int Get_ResOfReg_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idReg,
                              kv::LineList* List) {
  return guardedList(handle1C, kRegisterResources, idReg, List);
}
int Get_MeasureOfReg_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idReg,
                                  kv::LineList* List) {
  return guardedList(handle1C, kRegisterDimensions, idReg, List);
}

int Get_AttrOfDoc_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idDoc,
                               kv::LineList* List) {
  if (!List) return 0;
  List->clear();
  if (handle1C.isEmpty()) return 0;
  // part is reused for each section. Each routine clears it first, so append copies only that
  // section's lines.
  kv::LineList part;
  const auto append = [&] {
    for (const std::string& line : part.lines()) List->add(line);
  };
  // The common attributes come first and do not depend on idDoc. A blank idDoc leaves the header
  // and table sections empty.
  Get_AttrCommonOfDocs_to_List_1Cv7(handle1C, &part);
  append();
  Get_AttrHeadOfDoc_to_List_1Cv7(handle1C, idDoc, &part);
  append();
  Get_AttrTableOfDoc_to_List_1Cv7(handle1C, idDoc, &part);
  append();
  return List->count();
}

int Get_Regs_to_List_1Cv7(const OneCHandle& handle1C, int NrMode, kv::LineList* List) {
  if (!List) return 0;
  List->clear();
  if (handle1C.isEmpty()) return 0;
  // The two kind names are upper-cased once, before the loop. Each register's kind is upper-cased
  // in turn, so the comparison ignores case.
  const std::string balance = cp1251::upper(kBalance);
  const std::string turnover = cp1251::upper(kTurnover);
  const std::int64_t n = countOf(handle1C, kRegisters, {});
  for (std::int64_t i = 1; i <= n; ++i) {
    // Registers are taken by 1-based position through a fresh Метаданные() each time.
    const Variant reg = elementOf(handle1C, kRegister, Variant(static_cast<std::int32_t>(i)));
    const std::string kindText = cp1251::upper(Trim(textOf(call(reg, kRegisterKind))));
    // For example, NrMode 2 keeps only kind 2. NrMode 0 keeps every register, including kind 0.
    // NrMode 3 matches none, because kind is never 3.
    const int kind = kindText == balance ? 1 : kindText == turnover ? 2 : 0;
    if (NrMode < 1 || kind == NrMode) List->add(Trim(textOf(call(reg, kIdentifier))));
  }
  return List->count();
}

int Get_InfoSbcnt_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idSbcnt,
                               kv::LineList* List) {
  if (!List) return 0;
  List->clear();
  const std::string id = AllTrim(idSbcnt);
  // The list is already empty when a blank identifier or an empty handle returns 0.
  if (id.empty() || handle1C.isEmpty()) return 0;
  // The presence test and the description below each do their own lookup of the catalogue.
  if (!chosen(elementOf(handle1C, kCatalogue, oleText(id)))) return 0;
  const Variant catalogue = elementOf(handle1C, kCatalogue, oleText(id));
  describe(catalogue, kCatalogueInfo, *List);
  const Variant owner = call(catalogue, kOwner);
  // An owner line is added only when the owner's Выбран() is above 0. Its value is the owner's
  // trimmed identifier.
  if (chosen(owner)) List->setValue(kOwner, AllTrim(textOf(call(owner, kIdentifier))));
  return List->count();
}

int Get_InfoAttrOfSbcnt_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idSbcnt,
                                     std::string_view idAttr, kv::LineList* List) {
  if (!List) return 0;
  List->clear();
  const std::string catalogueId = AllTrim(idSbcnt);
  const std::string attrId = AllTrim(idAttr);
  if (catalogueId.empty() || attrId.empty() || handle1C.isEmpty()) return 0;
  // The catalogue must be present before its attribute is looked up.
  if (!chosen(elementOf(handle1C, kCatalogue, oleText(catalogueId)))) return 0;
  // The lambda looks up the catalogue and then the attribute afresh each time it is called. It is
  // used twice: once for the test and once for the description.
  const auto attribute = [&] {
    Variant args[] = {oleText(attrId)};
    return call(elementOf(handle1C, kCatalogue, oleText(catalogueId)), kAttribute, args);
  };
  if (!chosen(attribute())) return 0;
  describe(attribute(), kAttributeInfo, *List);
  return List->count();
}

}  // namespace kv::lib
