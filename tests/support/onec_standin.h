// A recording stand-in for 1C:Enterprise: the 7.7 application, the 8 application and the 8
// COM connector as in-process objects of the dispatch channel, registered in this test
// process only under "V77.Application", "V8.Application" and "v8.COMConnector". The 7.7
// application answers from a small configuration (documents, catalogues with owners, both
// register kinds, constants, the configuration's properties with some empty). Every call is
// logged with its member, flags, argument kinds and by-reference marks; no value is.
//
// ExcelStandIn, in the same manner, serves "Excel.Application" and "ADODB.Connection": an
// application over a workbook of a few sheets whose cells, formats and texts it keeps, so a
// test checks the conversation in the log and what landed where in its values.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/values/ole_registry.h"
#include "platform/cp1251.h"
#include "tests/support/recording_dispatch.h"

namespace kv::testing {

using engine::DispatchPtr;
using engine::IntrusivePtr;
using engine::makeIntrusive;
using engine::Variant;

// UTF-8 source text as CP1251.
inline std::string W(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

// A whole expected log, written in UTF-8.
inline CallLog logOf(std::initializer_list<std::string_view> lines) {
  // Each expected line is converted the same way, so an expected log written in UTF-8 source can
  // be compared with the CP1251 names the objects were registered under.
  CallLog out;
  for (std::string_view l : lines) out.push_back(W(l));
  return out;
}

// Every object it makes shares one log. The registered factories capture this, so an instance must
// outlive any creation through those ProgIds, and its top-level objects stay alive in made_ until
// it is destroyed.
class OneCStandIn {
 public:
  // What Initialize (7.7) and Connect (8 application) answer.
  bool initializeAnswer = true;
  // Both flags are read through a member pointer when the call happens, not when the object is
  // built, so a test may change them after the application exists.
  bool connectAnswer = true;

  // Each creation through a ProgId runs the factory again and yields a fresh object with its own
  // metadata tree, never one shared between creations.
  OneCStandIn() {
    engine::RegisterProgId("V77.Application", [this] { return DispatchPtr(app77()); });
    engine::RegisterProgId("V8.Application", [this] { return DispatchPtr(app8()); });
    engine::RegisterProgId("v8.COMConnector", [this] { return DispatchPtr(connector()); });
  }
  ~OneCStandIn() {
    for (const char* id : {"V77.Application", "V8.Application", "v8.COMConnector"}) {
      engine::UnregisterProgId(id);
      engine::RevokeActiveObject(id);
    }
  }
  // Copies are barred because the registered factories point at this one instance.
  OneCStandIn(const OneCStandIn&) = delete;
  OneCStandIn& operator=(const OneCStandIn&) = delete;

  // Every object built by object() receives this same log, so calls on the application, metadata,
  // elements and connections are interleaved in one list in the order they happen.
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  // Instances made and still alive (released ones drop out).
  int liveInstances() const {
    int n = 0;
    for (const auto& w : made_)
      if (w->refCount() > 1) ++n;
    return n;
  }

  // A new 7.7 application over the configuration.
  IntrusivePtr<RecordingDispatch> app77() {
    auto app = object();
    // The metadata tree is built anew for each application.
    app->value(W("Метаданные"), Variant(DispatchPtr(metadata())))
        .value("RMTrade", Variant(DispatchPtr(object())))
        .on("Initialize", answer(&OneCStandIn::initializeAnswer))
        .on("CreateObject", [this](std::span<Variant> a, Variant* r) {
          // "Справочник.Номенклатура" walks its elements; any other name is a bare object.
          const bool goods = !a.empty() && a[0].isString() &&
                             cp1251::sameText(a[0].str(), W("Справочник.Номенклатура"));
          // The name is matched with cp1251::sameText, the same comparison the metadata
          // collections use; with no argument, or a non-string one, a bare recording object comes
          // back.
          if (r) *r = Variant(goods ? DispatchPtr(catalogueObject()) : DispatchPtr(object()));
          return engine::kOleOk;
        });
    // Kept so liveInstances can tell whether the script has released it.
    made_.push_back(app);
    return app;
  }
  // A catalogue object as 1C makes it: ВыбратьЭлементы starts a selection in code order,
  // ПолучитьЭлемент steps to the next element (0 after the last), and Код, Наименование and
  // ЭтоГруппа read the current one. The first element is a group.
  IntrusivePtr<RecordingDispatch> catalogueObject() {
    // group is read as the ЭтоГруппа answer, 1 for a group and 0 for an item.
    struct Element {
      const char* code;
      const char* name;
      int group;
    };
    // Static, so every catalogue object walks the same three elements.
    static const Element kElements[] = {
        {"00001", "Мебель", 1}, {"00002", "Стол", 0}, {"00003", "Стул", 0}};
    constexpr int kCount = 3;
    // The cursor lives in a shared int so all handler copies of one catalogue object move it
    // together, while each catalogue object gets a cursor of its own. 0 means before the first
    // element, 1 to 3 an element, 4 past the end.
    auto at = std::make_shared<int>(0);
    // reply builds a handler that answers a fixed value whatever the arguments.
    auto reply = [](Variant v) {
      return [v](std::span<Variant>, Variant* r) {
        if (r) *r = v;
        return engine::kOleOk;
      };
    };
    // current builds a reader of one field of the element under the cursor. Outside 1 to kCount it
    // fails with kOleException, so reading Код straight after ВыбратьЭлементы, with the cursor at
    // 0, is an error.
    auto current = [at](auto field) {
      return [at, field](std::span<Variant>, Variant* r) {
        if (*at < 1 || *at > kCount) return engine::kOleException;
        if (r) *r = field(kElements[*at - 1]);
        return engine::kOleOk;
      };
    };
    auto o = object();
    // ПорядокКодов is accepted and answers empty.
    o->on(W("ПорядокКодов"), reply(Variant()))
        .on(W("ВыбратьЭлементы"),
            [at](std::span<Variant>, Variant* r) {
              *at = 0;
              if (r) *r = Variant(1);
              return engine::kOleOk;
            })
        .on(W("ПолучитьЭлемент"),
            [at](std::span<Variant>, Variant* r) {
              // The cursor stops at kCount + 1, so calls past the end keep answering 0. Trace:
              // after selecting, three calls move to 1, 2 and 3 and answer 1, the fourth moves to
              // 4 and answers 0, and a fifth stays at 4 and answers 0.
              if (*at <= kCount) ++*at;
              if (r) *r = Variant(*at <= kCount ? 1 : 0);
              return engine::kOleOk;
            })
        .on(W("ЭтоГруппа"), current([](const Element& e) { return Variant(e.group); }))
        .on(W("Код"), current([](const Element& e) { return Variant(std::string(e.code)); }))
        .on(W("Наименование"), current([](const Element& e) { return Variant(W(e.name)); }));
    return o;
  }

  IntrusivePtr<RecordingDispatch> app8() {
    auto app = object();
    // Visible is a plain value with nothing behind it.
    app->on("Connect", answer(&OneCStandIn::connectAnswer)).value("Visible", Variant());
    made_.push_back(app);
    return app;
  }
  IntrusivePtr<RecordingDispatch> connector() {
    auto c = object();
    // Each Connect answers a new bare object as the connection; those objects are not put in
    // made_, so liveInstances does not count them.
    c->on("Connect", [this](std::span<Variant>, Variant* r) {
      if (r) *r = Variant(DispatchPtr(object()));  // the connection
      return engine::kOleOk;
    });
    made_.push_back(c);
    return c;
  }

 private:
  using Objects = std::vector<DispatchPtr>;

  IntrusivePtr<RecordingDispatch> object() { return makeIntrusive<RecordingDispatch>(log); }

  // flag is dereferenced on each call, so the answer follows the current value of initializeAnswer
  // or connectAnswer.
  RecordingDispatch::Handler answer(bool OneCStandIn::*flag) {
    return [this, flag](std::span<Variant>, Variant* r) {
      if (r) *r = Variant(this->*flag);
      return engine::kOleOk;
    };
  }

  // A metadata collection: () counts, (j) is element j from 1, (id) the element of that
  // identifier (case-blind, blanks aside), or an element whose Выбран() is 0.
  static RecordingDispatch::Handler collection(Objects items, std::vector<std::string> ids,
                                               DispatchPtr missing) {
    // items, ids and missing are captured by value, so the handler's copies keep the elements
    // alive as long as the owning object holds the handler.
    return [items, ids, missing](std::span<Variant> a, Variant* r) {
      // With no result wanted there is nothing to compute, and the call still succeeds.
      if (!r) return engine::kOleOk;
      if (a.empty()) {
        *r = Variant(static_cast<std::int32_t>(items.size()));
      } else if (a[0].isString()) {
        *r = Variant(missing);
        // Every identifier is checked, so with duplicate identifiers the last match wins; with
        // none, the shared absent element answers, whose Выбран is 0.
        for (std::size_t i = 0; i < ids.size(); ++i)
          if (cp1251::sameText(ids[i], a[0].str())) *r = Variant(items[i]);
      } else {
        // Indexes count from 1. With two documents, (2) gives the second, while (0) and (3) fail
        // with kOleException rather than answering the absent element.
        const int j = a[0].toInt();
        if (j < 1 || j > static_cast<int>(items.size())) return engine::kOleException;
        *r = Variant(items[static_cast<std::size_t>(j - 1)]);
      }
      return engine::kOleOk;
    };
  }

  // An element: its identifier as 1C spells it (blanks and tabs kept), present.
  IntrusivePtr<RecordingDispatch> element(std::string_view id) {
    // The identifier keeps blanks and tabs as given, so " Счет\t" reads back with them.
    auto e = object();
    e->value(W("Идентификатор"), Variant(W(id))).value(W("Выбран"), Variant(1));
    return e;
  }
  // A new absent element each time, carrying only Выбран and no identifier.
  DispatchPtr absent() {
    auto e = object();
    e->value(W("Выбран"), Variant(0));
    return e;
  }
  // The elements of a list of identifiers, under a member name.
  void addCollection(RecordingDispatch& owner, std::string_view member,
                     std::initializer_list<std::string_view> idList) {
    // Elements keep their identifiers as spelled, while the lookup list is trimmed. For "
    // НазваниеФирмы " the element reports the blanks, yet "НазваниеФирмы" finds it.
    Objects items;
    std::vector<std::string> ids;
    for (std::string_view id : idList) {
      items.push_back(element(id));
      ids.push_back(W(std::string(id)));
    }
    owner.on(W(member), collection(std::move(items), trimmed(ids), absent()));
  }
  // Strips spaces and tabs from both ends, so " Счет\t" becomes "Счет". An identifier made only of
  // blanks becomes the empty string, since find_first_not_of then gives npos.
  static std::vector<std::string> trimmed(std::vector<std::string> ids) {
    for (std::string& s : ids) {
      const auto b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
      s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
    }
    return ids;
  }
  void addValues(RecordingDispatch& o,
                 std::initializer_list<std::pair<std::string_view, Variant>> values) {
    // Text values are converted to CP1251; numbers and other kinds are stored as given.
    for (const auto& [name, v] : values) o.value(W(name), v.isString() ? Variant(W(v.str())) : v);
  }

  // A document is an element with two collections. An empty list still answers its count with 0.
  IntrusivePtr<RecordingDispatch> document(std::string_view id,
                                           std::initializer_list<std::string_view> head,
                                           std::initializer_list<std::string_view> table) {
    auto d = element(id);
    addCollection(*d, "РеквизитШапки", head);
    addCollection(*d, "РеквизитТабличнойЧасти", table);
    return d;
  }

  // owner is either the absent element, whose Выбран is 0, or another catalogue, and is stored as
  // the Владелец value.
  IntrusivePtr<RecordingDispatch> catalogue(std::string_view id, std::string_view synonym,
                                            DispatchPtr owner) {
    auto c = element(id);
    // Strings here, such as " ВВидеНаименования " with its blanks and the empty Комментарий, are
    // stored as written, after conversion.
    addValues(*c, {{"Синоним", Variant(synonym)},
                   {"ТипКода", Variant("Текстовый")},
                   {"ДлинаКода", Variant(8)},
                   {"СерииКодов", Variant("ВесьСправочник")},
                   {"ДлинаНаименования", Variant(40)},
                   {"ОсновноеПредставление", Variant(" ВВидеНаименования ")},
                   {"КонтрольУникальности", Variant(1)},
                   {"АвтоНумерация", Variant(0)},
                   {"КоличествоУровней", Variant(2)},
                   {"ГруппыВпереди", Variant(1)},
                   {"СпособРедактирования", Variant("ВДиалоге")},
                   {"ЕдинаяФормаЭлемента", Variant(0)},
                   {"Комментарий", Variant("")}});
    c->value(W("Владелец"), Variant(std::move(owner)));
    // The attributes: described in full.
    Objects attrs;
    std::vector<std::string> ids;
    // The attribute identifiers are used for lookup untrimmed, which matches because these names
    // carry no blanks.
    for (std::string_view a : {"Артикул", "Единица"}) {
      auto attr = element(a);
      addValues(*attr, {{"Синоним", Variant(a)},
                        {"Тип", Variant("Строка")},
                        {"Вид", Variant("")},
                        {"Периодический", Variant(0)},
                        {"Длина", Variant(10)},
                        {"Точность", Variant(0)},
                        {"Неотрицательный", Variant(0)},
                        {"РазделятьТриады", Variant(0)},
                        {"Сортировка", Variant(1)},
                        {"Отбор", Variant(1)},
                        {"Использование", Variant("ДляЭлемента")},
                        {"ИзменяетсяДокументами", Variant(0)},
                        {"РучноеИзменение", Variant(0)},
                        {"Комментарий", Variant("  ")}});
      attrs.push_back(attr);
      ids.push_back(W(a));
    }
    c->on(W("Реквизит"), collection(std::move(attrs), std::move(ids), absent()));
    return c;
  }

  // The kind is stored exactly as given, case, blanks and tabs included. Every register gets the
  // same attribute, resources and dimensions.
  IntrusivePtr<RecordingDispatch> reg(std::string_view id, std::string_view kind) {
    auto r = element(id);
    r->value(W("ТипРегистра"), Variant(W(kind)));
    addCollection(*r, "Реквизит", {"Партия"});
    addCollection(*r, "Ресурс", {"Количество", "Сумма"});
    addCollection(*r, "Измерение", {"Товар", "Склад", "Фирма"});
    return r;
  }

  // The lookup identifiers below are given already trimmed, while an element such as the first
  // document reports its identifier with blanks.
  IntrusivePtr<RecordingDispatch> metadata() {
    auto m = object();
    auto doc1 = document(" Счет\t", {"Контрагент", "Сумма"}, {"Товар", "Количество", "Цена"});
    auto doc2 = document("Накладная", {"Склад"}, {});
    // Index 1 is the invoice document and 2 the other one, in the order of this list.
    m->on(W("Документ"), collection({doc1, doc2}, {W("Счет"), W("Накладная")}, absent()));

    auto parties = catalogue("Контрагенты", "Партнеры", absent());
    auto goods = catalogue("Номенклатура", "Товары", absent());
    // Договоры has an empty synonym and is owned by Контрагенты; the other two have no owner.
    auto contracts = catalogue("Договоры", "", parties);
    // The index order here (Номенклатура, Договоры, Контрагенты) differs from the order of
    // creation.
    m->on(W("Справочник"),
          collection({goods, contracts, parties},
                     {W("Номенклатура"), W("Договоры"), W("Контрагенты")}, absent()));

    // The four kinds cover the same word in different cases and with blanks, another word, and one
    // that matches neither.
    auto r1 = reg("ОстаткиТоваров", "Остатки");
    auto r2 = reg("Продажи", " обороты ");
    auto r3 = reg("Взаиморасчеты", "ОСТАТКИ\t");
    auto r4 = reg("Прочий", "Другой");
    m->on(
        W("Регистр"),
        collection({r1, r2, r3, r4},
                   {W("ОстаткиТоваров"), W("Продажи"), W("Взаиморасчеты"), W("Прочий")}, absent()));
    // The second constant's identifier carries blanks, so it is found trimmed but reports its
    // blanks.
    addCollection(*m, "Константа", {"ОсновнаяВалюта", " НазваниеФирмы "});
    addCollection(*m, "ОбщийРеквизитДокумента", {"Автор", "Примечание"});

    // The configuration's properties: texts with blanks, numbers, empties; the rest are
    // answered empty by a catch-all below.
    addValues(*m, {{"Идентификатор", Variant(" Торговля ")},
                   {"ПолныйИдентификатор", Variant("Торговля и склад")},
                   {"Синоним", Variant("")},
                   {"Пароль", Variant("tajna")},
                   {"Язык", Variant("Русский")},
                   {"Округление", Variant(2)},
                   {"НепосредственноеУдалениеОбъектов", Variant(2.0)},
                   {"ДлинаСуммыОперация", Variant(15)},
                   {"ТочностьСуммыОперации", Variant(2)}});
    // Because the catch-all answers success, a script reading any member not set up above gets an
    // empty value rather than an error.
    m->otherwise([](std::span<Variant>, Variant* r) {
      if (r) *r = Variant();
      return engine::kOleOk;
    });
    return m;
  }

  // Only applications and connectors go here. The list is never cleared, which is why
  // liveInstances counts a reference above this one.
  std::vector<IntrusivePtr<RecordingDispatch>> made_;
};

// A recording object whose every lookup fails once `gone` is set (a sheet whose workbook the
// user closed).
class GoneableDispatch : public RecordingDispatch {
 public:
  // gone is the same flag as ExcelStandIn::sheetsGone, so setting it affects sheets already handed
  // out.
  GoneableDispatch(std::shared_ptr<CallLog> log, std::shared_ptr<bool> gone)
      : RecordingDispatch(std::move(log)), gone_(std::move(gone)) {}
  // The flag is checked at each lookup, so a sheet fetched before it was set starts failing from
  // then on. Only name lookup is overridden.
  engine::OleStatus lookup(std::string_view name, engine::DispId& id) override {
    if (*gone_) return engine::kOleUnknownName;
    return RecordingDispatch::lookup(name, id);
  }

 private:
  std::shared_ptr<bool> gone_;
};

// All cell, column, row, font and border objects are made anew on each access, but they read and
// write the one values map under text keys. State therefore survives between calls even though no
// object is reused. The sheet and cell objects use GoneableDispatch and corners_ to support
// closing and Range.
class ExcelStandIn {
 public:
  // What the application's sheets are called; a new workbook has all of them.
  std::vector<std::string> sheetNames = {W("Лист1"), W("Лист2"), W("Лист3")};
  // What Select of the last cell answers.
  Variant selectAnswer = Variant(true);
  // A member that fails with the server's error (kOleException) from now on.
  std::set<std::string> failing;
  // Set by Workbooks.Add and Workbooks.Open. Until then ActiveWorkbook answers empty and the sheet
  // Count is 0.
  bool workbookOpen = false;

  // Every put and read-back value, by "sheet!row,col.Member" ("1!3,1.Value",
  // "1!4,2.Borders(1).LineStyle"), "1!C2.ColumnWidth", "app.Visible" and so on.
  std::map<std::string, Variant> values;
  // Texts the servers received: opened and saved files, connection texts, statements.
  std::vector<std::string> opened, savedAs, connections, statements;
  // created rises on each Excel.Application creation, quits on each Quit, and closes on each ADODB
  // close.
  int quits = 0, closes = 0, created = 0;
  // Set to make sheet lookups fail (the workbook closed under a running export).
  std::shared_ptr<bool> sheetsGone = std::make_shared<bool>(false);

  // Shared by every object of both applications, in order of calls.
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();

  ExcelStandIn() {
    engine::RegisterProgId("Excel.Application", [this] {
      ++created;
      return DispatchPtr(application());
    });
    engine::RegisterProgId("ADODB.Connection", [this] { return DispatchPtr(connection()); });
  }
  // The active-object revoke done by OneCStandIn is not done here; only the two factories are
  // removed.
  ~ExcelStandIn() {
    for (const char* id : {"Excel.Application", "ADODB.Connection"}) engine::UnregisterProgId(id);
  }
  ExcelStandIn(const ExcelStandIn&) = delete;
  ExcelStandIn& operator=(const ExcelStandIn&) = delete;

  // A cell's value as a script would read it ('' when never written).
  std::string cell(int sheet, int row, int col) const {
    // Both a key never written and one holding an empty value read as "".
    auto it = values.find(key(sheet, row, col) + ".Value");
    return it == values.end() || it->second.isEmpty() ? "" : it->second.toString();
  }
  // A key never written reads as an empty value.
  Variant at(const std::string& k) const {
    auto it = values.find(k);
    return it == values.end() ? Variant() : it->second;
  }
  // Writes straight into values, bypassing the objects, so nothing is logged.
  void setCell(int sheet, int row, int col, Variant v) {
    // For example, setCell(1, 3, 1, v) stores under "1!3,1.Value".
    values[key(sheet, row, col) + ".Value"] = std::move(v);
  }
  // A sheet handle as Excel_GetList gives it, without logging the way there.
  Variant sheet(int n) { return Variant(DispatchPtr(sheetObject(n))); }

  static std::string key(int sheet, int row, int col) {
    // For example, key(1, 3, 1) is "1!3,1".
    return std::to_string(sheet) + "!" + std::to_string(row) + "," + std::to_string(col);
  }

 private:
  using Obj = IntrusivePtr<RecordingDispatch>;
  Obj object() { return makeIntrusive<RecordingDispatch>(log); }

  // A member that fails when the test says so, else runs the handler.
  RecordingDispatch::Handler guarded(std::string name, RecordingDispatch::Handler h) {
    // failing is consulted on every call, so adding a name also makes objects already handed out
    // fail.
    return [this, name = std::move(name), h = std::move(h)](std::span<Variant> a, Variant* r) {
      if (failing.count(name)) return engine::kOleException;
      return h(a, r);
    };
  }
  // Properties kept under prefix + name: a put (one argument, no result) stores, a read gives.
  void bag(RecordingDispatch& o, const std::string& prefix,
           std::initializer_list<const char*> names) {
    // The guard uses the bare name, not the prefixed key, so putting "Color" in failing breaks
    // Font, Interior and border colours alike.
    for (const char* n : names)
      o.on(n, guarded(n, [this, k = prefix + n](std::span<Variant> a, Variant* r) {
             // A call wanting a result reads, even with arguments, and stores nothing. A read of a
             // key never put answers empty.
             if (!r && a.size() == 1)
               values[k] = a[0];
             else if (r)
               *r = at(k);
             return engine::kOleOk;
           }));
  }
  // f runs even when no result is wanted, so its side effects, such as counting or recording,
  // always happen.
  RecordingDispatch::Handler answer(std::function<Variant(std::span<Variant>)> f,
                                    std::string name = "") {
    return guarded(std::move(name), [f = std::move(f)](std::span<Variant> a, Variant* r) {
      Variant v = f(a);
      if (r) *r = v;
      return engine::kOleOk;
    });
  }

  Obj application() {
    auto app = object();
    // Visible and DisplayAlerts are stored under "app.Visible" and "app.DisplayAlerts".
    bag(*app, "app.", {"Visible", "DisplayAlerts"});
    auto books = object();
    // Add takes no failing name, so only Open of the two can be made to fail.
    books->on("Add", answer([this](std::span<Variant>) {
                workbookOpen = true;
                return Variant(DispatchPtr(book()));
              }));
    books->on("Open", answer(
                          [this](std::span<Variant> a) {
                            // The first argument is recorded as text, or "" when there is none.
                            opened.push_back(a.empty() ? "" : a[0].toString());
                            workbookOpen = true;
                            return Variant(DispatchPtr(book()));
                          },
                          "Open"));
    app->value("Workbooks", Variant(DispatchPtr(books)));
    // Each read makes a new workbook object; they all share state through values.
    app->on("ActiveWorkbook", answer([this](std::span<Variant>) {
              return workbookOpen ? Variant(DispatchPtr(book())) : Variant();
            }));
    app->on("WorkSheets", answer([this](std::span<Variant> a) { return sheets(a); }));
    // activeRow_ and activeCol_ start at 0, so before any Select this is cell 0,0 of sheet 1.
    app->on("ActiveCell", answer([this](std::span<Variant>) {
              return Variant(DispatchPtr(cellObject(1, activeRow_, activeCol_)));
            }));
    app->on("Quit", answer(
                        [this](std::span<Variant>) {
                          ++quits;
                          return Variant();
                        },
                        "Quit"));
    return app;
  }

  Obj book() {
    auto b = object();
    b->on("WorkSheets", answer([this](std::span<Variant> a) { return sheets(a); }));
    b->on("SaveAs", answer(
                        [this](std::span<Variant> a) {
                          savedAs.push_back(a.empty() ? "" : a[0].toString());
                          return Variant();
                        },
                        "SaveAs"));
    return b;
  }

  // WorkSheets: the collection without an argument, sheet n (from 1) with one.
  Variant sheets(std::span<Variant> a) {
    if (a.empty()) {
      auto c = object();
      c->on("Count", answer([this](std::span<Variant>) {
              return Variant(static_cast<std::int32_t>(workbookOpen ? sheetNames.size() : 0));
            }));
      return Variant(DispatchPtr(c));
    }
    return Variant(DispatchPtr(sheetObject(a[0].toInt())));
  }

  Obj sheetObject(int n) {
    // Every sheet shares sheetsGone, so one flag closes all sheets at once.
    auto s = makeIntrusive<GoneableDispatch>(log, sheetsGone);
    const std::string p = std::to_string(n) + "!";
    s->on("Name", answer(
                      [this, n](std::span<Variant> a) {
                        // A sheet number outside the names answers empty. One argument renames the
                        // sheet first, then answers the new name.
                        if (n < 1 || n > static_cast<int>(sheetNames.size())) return Variant();
                        if (a.size() == 1)
                          sheetNames[static_cast<std::size_t>(n - 1)] = a[0].toString();
                        return Variant(sheetNames[static_cast<std::size_t>(n - 1)]);
                      },
                      "Name"));
    // Two arguments give one cell. Anything else gives a whole-sheet object whose SpecialCells is
    // the last used cell, able to Select.
    s->on("Cells", answer([this, n](std::span<Variant> a) {
            if (a.size() == 2)
              return Variant(DispatchPtr(cellObject(n, a[0].toInt(), a[1].toInt())));
            auto all = object();  // the whole sheet: its last cell
            all->on("SpecialCells", answer([this, n](std::span<Variant>) {
                      return Variant(DispatchPtr(lastCell(n, true)));
                    }));
            return Variant(DispatchPtr(all));
          }));
    // One argument gives SpecialCells, answering the last used cell without Select, or empty while
    // the sheet has no written value. Two arguments must be cell objects made by cellObject, since
    // corners_.at throws std::out_of_range for any other object.
    s->on("Range", answer([this, n](std::span<Variant> a) {
            auto r = object();
            if (a.size() == 1) {
              r->on("SpecialCells", answer([this, n](std::span<Variant>) {
                      const auto [row, col] = lastUsed(n);
                      return row ? Variant(DispatchPtr(lastCell(n, false))) : Variant();
                    }));
            } else {
              block(*r, n, corners_.at(a[0].dispatch()), corners_.at(a[1].dispatch()));
            }
            return Variant(DispatchPtr(r));
          }));
    // Columns(2) on sheet 1 keeps its ColumnWidth at "1!C2.ColumnWidth", and Autofit marks
    // "1!C2.Autofit" true. With no argument the column number is 0.
    s->on("Columns", answer([this, p](std::span<Variant> a) {
            auto c = object();
            const std::string k = p + "C" + std::to_string(a.empty() ? 0 : a[0].toInt()) + ".";
            bag(*c, k, {"ColumnWidth"});
            c->on("Autofit", answer([this, k](std::span<Variant>) {
                    values[k + "Autofit"] = Variant(true);
                    return Variant();
                  }));
            return Variant(DispatchPtr(c));
          }));
    // Rows(5) on sheet 1 keeps its RowHeight at "1!R5.RowHeight".
    s->on("Rows", answer([this, p](std::span<Variant> a) {
            auto r = object();
            bag(*r, p + "R" + std::to_string(a.empty() ? 0 : a[0].toInt()) + ".", {"RowHeight"});
            return Variant(DispatchPtr(r));
          }));
    s->on("Pictures", answer([this](std::span<Variant>) {
            auto pics = object();
            pics->on("Insert", answer([this](std::span<Variant> a) {
                       // A picture's file lands in opened, the same list that Workbooks.Open
                       // fills.
                       opened.push_back(a.empty() ? "" : a[0].toString());
                       return Variant(DispatchPtr(object()));
                     }));
            return Variant(DispatchPtr(pics));
          }));
    return s;
  }

  // For sheet 1, row 3, column 1, every property lives under "1!3,1.", for example
  // "1!3,1.Font.Bold" and "1!3,1.Borders(1).LineStyle".
  Obj cellObject(int sheet, int row, int col) {
    auto c = object();
    const std::string k = key(sheet, row, col) + ".";
    bag(*c, k, {"WrapText", "HorizontalAlignment", "VerticalAlignment", "Value", "Orientation"});
    c->value("Row", Variant(row)).value("Column", Variant(col));
    // Select on an ordinary cell moves the active cell and always answers true. Only the last-cell
    // object answers selectAnswer.
    c->on("Select", answer([this, row, col](std::span<Variant>) {
            activeRow_ = row;
            activeCol_ = col;
            return Variant(true);
          }));
    auto font = object();
    bag(*font, k + "Font.", {"Bold", "Color"});
    c->value("Font", Variant(DispatchPtr(font)));
    auto interior = object();
    bag(*interior, k + "Interior.", {"Color"});
    c->value("Interior", Variant(DispatchPtr(interior)));
    c->on("Borders", answer([this, k](std::span<Variant> a) {
            auto b = object();
            bag(*b, k + "Borders(" + std::to_string(a.empty() ? 0 : a[0].toInt()) + ").",
                {"LineStyle", "Weight", "Color"});
            return Variant(DispatchPtr(b));
          }));
    // The object's address is recorded so that Range(first, last) can recover the two corners.
    // Entries are never removed.
    corners_[c.get()] = {row, col};
    return c;
  }

  std::pair<int, int> lastUsed(int sheet) const {
    // Row and column are maxima taken separately over every non-empty Value. Values at 1!2,5 and
    // 1!7,1 give (7,5), a corner that was never written. An empty sheet gives (0,0).
    int row = 0, col = 0;
    const std::string p = std::to_string(sheet) + "!";
    for (const auto& [k, v] : values)
      if (k.starts_with(p) && k.ends_with(".Value") && !v.isEmpty()) {
        const auto comma = k.find(',');
        // The row is the text between "n!" and the comma, and the column is what follows the
        // comma, up to ".Value".
        row = std::max(row, std::stoi(k.substr(p.size(), comma - p.size())));
        col = std::max(col, std::stoi(k.substr(comma + 1)));
      }
    return {row, col};
  }
  Obj lastCell(int sheet, bool selecting) {
    const auto [row, col] = lastUsed(sheet);
    auto c = object();
    c->value("Row", Variant(row)).value("Column", Variant(col));
    // Only the whole-sheet route can Select, storing the active cell and answering the test's
    // selectAnswer.
    if (selecting)
      c->on("Select", answer([this, row, col](std::span<Variant>) {
              activeRow_ = row;
              activeCol_ = col;
              return selectAnswer;
            }));
    return c;
  }

  // A block's Value: read as a 1-based array (one cell: its value), written from one.
  void block(RecordingDispatch& r, int sheet, std::pair<int, int> from, std::pair<int, int> to) {
    r.on("Value", [this, sheet, from, to](std::span<Variant> a, Variant* result) {
      // From (2,1) to (3,3) gives 2 rows and 3 columns.
      const int rows = to.first - from.first + 1, cols = to.second - from.second + 1;
      // A put stores array element (i, j) in cell (from.row + i − 1, from.col + j − 1), so the
      // array must be indexed from 1 in both dimensions.
      if (!result && a.size() == 1) {
        for (int i = 1; i <= rows; ++i)
          for (int j = 1; j <= cols; ++j) {
            const int idx[] = {i, j};
            setCell(sheet, from.first + i - 1, from.second + j - 1, a[0].getElement(idx));
          }
        return engine::kOleOk;
      }
      // A call that neither puts one value nor wants a result does nothing and succeeds.
      if (!result) return engine::kOleOk;
      // A one-cell block reads as the bare value, not as an array.
      if (rows == 1 && cols == 1) {
        *result = at(key(sheet, from.first, from.second) + ".Value");
        return engine::kOleOk;
      }
      // The read array is bounded 1..rows by 1..cols, holding variants; cells never written come
      // back empty.
      Variant arr = Variant::createArray({{1, rows}, {1, cols}}, engine::varVariant);
      for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
          const int idx[] = {i, j};
          arr.putElement(idx, at(key(sheet, from.first + i - 1, from.second + j - 1) + ".Value"));
        }
      *result = arr;
      return engine::kOleOk;
    });
  }

  Obj connection() {
    auto c = object();
    // Open and Execute record their first argument as text and can be made to fail by name; close
    // is counted and unguarded.
    c->on("Open", answer(
                      [this](std::span<Variant> a) {
                        connections.push_back(a.empty() ? "" : a[0].toString());
                        return Variant();
                      },
                      "Open"));
    c->on("Execute", answer(
                         [this](std::span<Variant> a) {
                           statements.push_back(a.empty() ? "" : a[0].toString());
                           return Variant();
                         },
                         "Execute"));
    // Only the lower-case name is set up.
    c->on("close", answer([this](std::span<Variant>) {
            ++closes;
            return Variant();
          }));
    return c;
  }

  // Keyed by the cell object's address, holding its row and column.
  std::map<const engine::Dispatch*, std::pair<int, int>> corners_;
  // Set by Select on a cell or on the last cell, and read by ActiveCell.
  int activeRow_ = 0, activeCol_ = 0;
};

// The calls one Excel_PutValue_to_Cell makes on the stand-in: a fresh Cells(row, col) before
// each step, and the four borders when the cell is bordered.
inline CallLog putValueLog(bool bordered) {
  // Each step refetches Cells(3,3); the two Font steps fetch Font and then put Bold or Color. That
  // makes 14 lines in all.
  CallLog l = logOf({"Cells 2 (3,3)", "WrapText 4 (11)", "Cells 2 (3,3)",
                     "HorizontalAlignment 4 (3)", "Cells 2 (3,3)", "VerticalAlignment 4 (3)",
                     "Cells 2 (3,3)", "Value 4 (8)", "Cells 2 (3,3)", "Font 1 ()", "Bold 4 (3)",
                     "Cells 2 (3,3)", "Font 1 ()", "Color 4 (3)"});
  // Borders 1 to 4 each add LineStyle and then Weight, each preceded by Cells and Borders: 4 × 2 ×
  // 3 = 24 more lines, 38 in all.
  if (bordered)
    for (int j = 1; j <= 4; ++j)
      for (const char* m : {"LineStyle 4 (3)", "Weight 4 (3)"})
        for (const char* s : {"Cells 2 (3,3)", "Borders 2 (3)", m}) l.push_back(s);
  return l;
}

}  // namespace kv::testing
