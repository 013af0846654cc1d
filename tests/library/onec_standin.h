// A recording stand-in for 1C:Enterprise: the 7.7 application, the 8 application and the 8
// COM connector as in-process objects of the dispatch channel, registered in this test
// process only under "V77.Application", "V8.Application" and "v8.COMConnector". The 7.7
// application answers from a small configuration (documents, catalogues with owners, both
// register kinds, constants, the configuration's properties with some empty). Every call is
// logged with its member, flags, argument kinds and by-reference marks; no value is.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/ole_registry.h"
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
  CallLog out;
  for (std::string_view l : lines) out.push_back(W(l));
  return out;
}

// Constructing it registers three progid factories that capture this, so each activation builds a
// fresh object from this instance. The destructor takes them out again. Copying is deleted because
// a copy would leave the registered factories pointing at the original.
class OneCStandIn {
 public:
  // What Initialize (7.7) and Connect (8 application) answer.
  bool initializeAnswer = true;
  // Both flags are read through a member pointer when Initialize or Connect is called, not when
  // the application is built, so a test may change them after the application already exists.
  bool connectAnswer = true;

  OneCStandIn() {
    // Each activation of a progid calls back into this instance and gets a new object, so two
    // activations never share an application.
    engine::RegisterProgId("V77.Application", [this] { return DispatchPtr(app77()); });
    engine::RegisterProgId("V8.Application", [this] { return DispatchPtr(app8()); });
    engine::RegisterProgId("v8.COMConnector", [this] { return DispatchPtr(connector()); });
  }
  ~OneCStandIn() {
    for (const char* id : {"V77.Application", "V8.Application", "v8.COMConnector"}) {
      // Unregistering stops new activations and revoking drops any active object published under
      // the same id, so a later test in the same process sees neither.
      engine::UnregisterProgId(id);
      engine::RevokeActiveObject(id);
    }
  }
  OneCStandIn(const OneCStandIn&) = delete;
  OneCStandIn& operator=(const OneCStandIn&) = delete;

  // Handed to every object built by object(), so applications, metadata, elements and connections
  // all record into this one log in call order.
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  // Instances made and still alive (released ones drop out).
  int liveInstances() const {
    // made_ itself holds one reference to each tracked object, so only a count above 1 means
    // someone else still holds it. An application the script has released stays in made_ with
    // count 1 and is not counted. Only applications and connectors are tracked, never metadata,
    // elements or connections.
    int n = 0;
    for (const auto& w : made_)
      if (w->refCount() > 1) ++n;
    return n;
  }

  // A new 7.7 application over the configuration.
  IntrusivePtr<RecordingDispatch> app77() {
    // Each application gets its own metadata tree, so collections and elements are never shared
    // between two applications.
    auto app = object();
    app->value(W("Метаданные"), Variant(DispatchPtr(metadata())))
        .value("RMTrade", Variant(DispatchPtr(object())))
        .on("Initialize", answer(&OneCStandIn::initializeAnswer))
        .on("CreateObject", [this](std::span<Variant> a, Variant* r) {
          // "Справочник.Номенклатура" walks its elements; any other name is a bare object.
          const bool goods = !a.empty() && a[0].isString() &&
                             cp1251::sameText(a[0].str(), W("Справочник.Номенклатура"));
          // A call made without a result slot still succeeds. An empty argument list or a
          // non-string first argument falls through to a bare object, the same as an unknown name.
          if (r) *r = Variant(goods ? DispatchPtr(catalogueObject()) : DispatchPtr(object()));
          return engine::kOleOk;
        });
    // Kept here only so liveInstances can see it; the extra reference also keeps the application
    // alive until this instance goes.
    made_.push_back(app);
    return app;
  }
  // A catalogue object as 1C makes it: ВыбратьЭлементы starts a selection in code order,
  // ПолучитьЭлемент steps to the next element (0 after the last), and Код, Наименование and
  // ЭтоГруппа read the current one. The first element is a group.
  IntrusivePtr<RecordingDispatch> catalogueObject() {
    struct Element {
      const char* code;
      const char* name;
      int group;
    };
    static const Element kElements[] = {
        {"00001", "Мебель", 1}, {"00002", "Стол", 0}, {"00003", "Стул", 0}};
    // This must equal the number of entries in kElements, because both the cursor bounds and the
    // index into the array rest on it.
    constexpr int kCount = 3;
    // The cursor is shared by this one object's handlers only; each catalogueObject call gets its
    // own, so two objects walk independently. A value of 0 means before the first element and
    // kCount + 1 means past the last.
    auto at = std::make_shared<int>(0);
    // Builds a handler that always answers the same captured value.
    auto reply = [](Variant v) {
      return [v](std::span<Variant>, Variant* r) {
        if (r) *r = v;
        return engine::kOleOk;
      };
    };
    // Builds a handler that reads one field of the element under the cursor; field is a generic
    // lambda that maps an Element to a Variant.
    auto current = [at](auto field) {
      return [at, field](std::span<Variant>, Variant* r) {
        // Reading before the first ПолучитьЭлемент (cursor 0) or after the walk has ended (cursor
        // 4) fails with an exception instead of answering a stale element.
        if (*at < 1 || *at > kCount) return engine::kOleException;
        if (r) *r = field(kElements[*at - 1]);
        return engine::kOleOk;
      };
    };
    auto o = object();
    o->on(W("ПорядокКодов"), reply(Variant()))
        .on(W("ВыбратьЭлементы"),
            [at](std::span<Variant>, Variant* r) {
              *at = 0;
              // Restarting always reports success, even when a selection is already under way.
              if (r) *r = Variant(1);
              return engine::kOleOk;
            })
        .on(W("ПолучитьЭлемент"),
            [at](std::span<Variant>, Variant* r) {
              // The cursor stops at kCount + 1, so calls after the end keep answering 0. Trace:
              // 0→1, 1→2 and 2→3 each answer 1, 3→4 answers 0, and 4 stays 4 and answers 0.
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
    app->on("Connect", answer(&OneCStandIn::connectAnswer)).value("Visible", Variant());
    made_.push_back(app);
    return app;
  }
  IntrusivePtr<RecordingDispatch> connector() {
    auto c = object();
    // Each Connect answers a new bare object that is not tracked, so liveInstances never counts
    // connections.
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

  // Takes a pointer to member, so one helper serves both answer flags; it dereferences this->*flag
  // at call time.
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
    // items, ids and missing are captured by value, so each collection owns its own copies.
    return [items, ids, missing](std::span<Variant> a, Variant* r) {
      // Without a result slot nothing is looked at, so even an out-of-range index succeeds here.
      if (!r) return engine::kOleOk;
      if (a.empty()) {
        *r = Variant(static_cast<std::int32_t>(items.size()));
      } else if (a[0].isString()) {
        *r = Variant(missing);
        for (std::size_t i = 0; i < ids.size(); ++i)
          if (cp1251::sameText(ids[i], a[0].str())) *r = Variant(items[i]);
      } else {
        const int j = a[0].toInt();
        // Indexing is 1-based: with two documents, (0) and (3) fail and (2) is Накладная.
        if (j < 1 || j > static_cast<int>(items.size())) return engine::kOleException;
        *r = Variant(items[static_cast<std::size_t>(j - 1)]);
      }
      return engine::kOleOk;
    };
  }

  // An element: its identifier as 1C spells it (blanks and tabs kept), present.
  IntrusivePtr<RecordingDispatch> element(std::string_view id) {
    auto e = object();
    // The identifier is kept exactly as given, blanks and tabs included, while lookup uses trimmed
    // ids. So " Счет\t" reads back padded but is found by "Счет".
    e->value(W("Идентификатор"), Variant(W(id))).value(W("Выбран"), Variant(1));
    return e;
  }
  // Unknown lookups answer this instead of failing, so callers test Выбран; each collection gets
  // its own.
  DispatchPtr absent() {
    auto e = object();
    e->value(W("Выбран"), Variant(0));
    return e;
  }
  // The elements of a list of identifiers, under a member name.
  void addCollection(RecordingDispatch& owner, std::string_view member,
                     std::initializer_list<std::string_view> idList) {
    Objects items;
    std::vector<std::string> ids;
    for (std::string_view id : idList) {
      items.push_back(element(id));
      // ids are converted to CP1251 before trimming, so the strip works on the converted text.
      // items keep the raw identifier.
      ids.push_back(W(std::string(id)));
    }
    owner.on(W(member), collection(std::move(items), trimmed(ids), absent()));
  }
  static std::vector<std::string> trimmed(std::vector<std::string> ids) {
    for (std::string& s : ids) {
      // Only blanks and tabs are stripped. A string made of them alone, or an empty one, becomes
      // "", and e - b + 1 is the kept length, so " НазваниеФирмы " becomes "НазваниеФирмы".
      const auto b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
      s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
    }
    return ids;
  }
  void addValues(RecordingDispatch& o,
                 std::initializer_list<std::pair<std::string_view, Variant>> values) {
    // Text values are converted from UTF-8 to CP1251 and other kinds are stored as they are, so
    // callers write plain UTF-8 literals.
    for (const auto& [name, v] : values) o.value(W(name), v.isString() ? Variant(W(v.str())) : v);
  }

  IntrusivePtr<RecordingDispatch> document(std::string_view id,
                                           std::initializer_list<std::string_view> head,
                                           std::initializer_list<std::string_view> table) {
    auto d = element(id);
    addCollection(*d, "РеквизитШапки", head);
    addCollection(*d, "РеквизитТабличнойЧасти", table);
    return d;
  }

  IntrusivePtr<RecordingDispatch> catalogue(std::string_view id, std::string_view synonym,
                                            DispatchPtr owner) {
    auto c = element(id);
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
    // A catalogue with no owner gets an absent() object, so Владелец.Выбран reads 0; Договоры has
    // Контрагенты as its owner.
    c->value(W("Владелец"), Variant(std::move(owner)));
    // The attributes: described in full.
    Objects attrs;
    std::vector<std::string> ids;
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
    // These ids are not trimmed, which works here because the two identifiers carry no blanks.
    c->on(W("Реквизит"), collection(std::move(attrs), std::move(ids), absent()));
    return c;
  }

  IntrusivePtr<RecordingDispatch> reg(std::string_view id, std::string_view kind) {
    auto r = element(id);
    // The kind is stored as given, padding and case included: " обороты " and "ОСТАТКИ\t" below
    // reach the caller untouched, and "Другой" is neither kind.
    r->value(W("ТипРегистра"), Variant(W(kind)));
    addCollection(*r, "Реквизит", {"Партия"});
    addCollection(*r, "Ресурс", {"Количество", "Сумма"});
    addCollection(*r, "Измерение", {"Товар", "Склад", "Фирма"});
    return r;
  }

  IntrusivePtr<RecordingDispatch> metadata() {
    auto m = object();
    // The collection below is given "Счет" directly rather than through trimmed, while the element
    // still reads back " Счет\t".
    auto doc1 = document(" Счет\t", {"Контрагент", "Сумма"}, {"Товар", "Количество", "Цена"});
    auto doc2 = document("Накладная", {"Склад"}, {});
    m->on(W("Документ"), collection({doc1, doc2}, {W("Счет"), W("Накладная")}, absent()));

    auto parties = catalogue("Контрагенты", "Партнеры", absent());
    auto goods = catalogue("Номенклатура", "Товары", absent());
    auto contracts = catalogue("Договоры", "", parties);
    // The index order here differs from the build order: (1) is Номенклатура and (3) is
    // Контрагенты.
    m->on(W("Справочник"),
          collection({goods, contracts, parties},
                     {W("Номенклатура"), W("Договоры"), W("Контрагенты")}, absent()));

    auto r1 = reg("ОстаткиТоваров", "Остатки");
    auto r2 = reg("Продажи", " обороты ");
    auto r3 = reg("Взаиморасчеты", "ОСТАТКИ\t");
    auto r4 = reg("Прочий", "Другой");
    m->on(
        W("Регистр"),
        collection({r1, r2, r3, r4},
                   {W("ОстаткиТоваров"), W("Продажи"), W("Взаиморасчеты"), W("Прочий")}, absent()));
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
    // Any member of the metadata object not set above answers Empty with success, so reading an
    // unlisted property never fails.
    m->otherwise([](std::span<Variant>, Variant* r) {
      if (r) *r = Variant();
      return engine::kOleOk;
    });
    return m;
  }

  // Nothing is ever removed, so every tracked object lives as long as this instance does.
  std::vector<IntrusivePtr<RecordingDispatch>> made_;
};

}  // namespace kv::testing
