// The 1C:Enterprise bridge against the recording stand-in: every routine's result, lines
// and whole conversation with 1C.
#include "library/bridges/onec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/strings/str_basics.h"
#include "tests/support/onec_standin.h"

namespace kv::lib {
namespace {

using engine::makeIntrusive;
using engine::Variant;
using kv::testing::CallLog;
using kv::testing::errorOf;
using kv::testing::logOf;
using kv::testing::OneCStandIn;
using kv::testing::RecordingDispatch;
using kv::testing::W;

// Builds expected lines by passing each literal through W, keeping their order.
std::vector<std::string> linesOf(std::initializer_list<std::string_view> utf8) {
  std::vector<std::string> out;
  for (std::string_view l : utf8) out.push_back(W(l));
  return out;
}

// The log entry for reading Метаданные with no arguments, which starts every chain the bridge
// sends.
constexpr std::string_view M = "Метаданные 1 ()";

class OneCBridge : public ::testing::Test {
 protected:
  // A connected 7.7 application, with the log of its making cleared.
  Variant connected() {
    // Wraps a new 7.7 application and clears the log, so an expected log holds only the calls of
    // the routine under test. Every call to connected() clears the log again.
    Variant app(engine::DispatchPtr(oneC_.app77()));
    oneC_.log->clear();
    return app;
  }
  CallLog& log() { return *oneC_.log; }

  OneCStandIn oneC_;
  kv::LineList list_;
};

// ---- connections

TEST_F(OneCBridge, ConnectTo77StartsAndInitialisesANewInstance) {
  const Variant app = ConnectTo_1Cv7("", "  /DC:\\base ", "");
  ASSERT_TRUE(app.isDispatch());
  // The RMTrade value (an object) and the two texts by reference, blank-trimmed.
  EXPECT_EQ(log(), logOf({"RMTrade 1 ()", "Initialize 1 (9,8&,8&)"}));
  // The new instance stays alive, held by app.
  EXPECT_EQ(oneC_.liveInstances(), 1);
}

TEST_F(OneCBridge, ConnectTo77SharesARunningInstanceAndCallsNothing) {
  const Variant running = connected();
  // Once registered, the running application is returned for the first argument despite its blanks
  // and case. The login texts are ignored and nothing is sent.
  engine::RegisterActiveObject("V77.Application", running.dispatch());
  const Variant app = ConnectTo_1Cv7(" v77.application ", "ignored", "ignored");
  EXPECT_EQ(app.dispatch(), running.dispatch());
  EXPECT_EQ(log(), CallLog{});
}

TEST_F(OneCBridge, ARefusedLogInIsNoConnection) {
  oneC_.initializeAnswer = false;
  EXPECT_TRUE(ConnectTo_1Cv7("", "", "").isEmpty());
  oneC_.connectAnswer = false;
  EXPECT_TRUE(ConnectTo_1Cv8("", "", true).isEmpty());
  // Each refused step was still sent once, and nothing followed it.
  EXPECT_EQ(log(), logOf({"RMTrade 1 ()", "Initialize 1 (9,8&,8&)", "Connect 1 (8&)"}));
  EXPECT_EQ(oneC_.liveInstances(), 0);  // both instances released
}

TEST_F(OneCBridge, Version8ApplicationAndConnector) {
  const Variant app = ConnectTo_1Cv8("", " File=\"/srv/base\" ", false);
  ASSERT_TRUE(app.isDispatch());
  // Connect gets the text by reference, then the third argument is written to Visible as a put (4)
  // with type code 11.
  EXPECT_EQ(log(), logOf({"Connect 1 (8&)", "Visible 4 (11)"}));
  log().clear();
  // The tab and blanks around the ProgId do not stop it from being found.
  const Variant connector = ConnectTo_1Cv8_COM("\tv8.comconnector ", "Srvr=x");
  // The result is the connector itself: it still answers Connect.
  EXPECT_EQ(log(), logOf({"Connect 1 (8&)"}));
  Variant args[] = {Variant("again")};
  // Calling Connect on the returned value succeeds, so the connector itself is returned, not
  // Connect's answer. Both the application and the connector remain live.
  engine::CallMember(connector, "Connect", engine::kDispatchMethod, args);
  EXPECT_EQ(oneC_.liveInstances(), 2);
}

TEST_F(OneCBridge, DisconnectsReleaseWhatTheHandleHeld) {
  // The three releasers share one contract: false for an empty handle and true otherwise. The
  // handle is empty afterwards in every case.
  for (auto* release : {&DisconnectFrom_1Cv7, &DestroyObject_1Cv7, &DisconnectFrom_1Cv8}) {
    Variant empty;
    EXPECT_FALSE(release(empty));
    EXPECT_TRUE(empty.isEmpty());
    Variant null = Variant::null();  // a Null handle counts as linked
    EXPECT_TRUE(release(null));
    EXPECT_TRUE(null.isEmpty());
    Variant app = connected();
    EXPECT_TRUE(release(app));
    EXPECT_TRUE(app.isEmpty());
  }
  // Every instance made by connected() inside the loop has been released.
  EXPECT_EQ(oneC_.liveInstances(), 0);
  EXPECT_EQ(log(), CallLog{});  // nothing is called on the object
}

TEST_F(OneCBridge, CreateObjectAndFindAndShow) {
  // An empty handle gives an empty result with no call. With a live handle, the name reaches
  // CreateObject by reference.
  EXPECT_TRUE(CreateObject_1Cv7(Variant(), "x").isEmpty());
  EXPECT_TRUE(CreateObject_1Cv7(connected(), W("Справочник.Товары")).isDispatch());
  EXPECT_EQ(log(), logOf({"CreateObject 1 (8&)"}));
  // No window has the default caption here.
  EXPECT_EQ(FindAndShow_1Cv7(""), 0u);
}

// With no OneCStandIn, each connection routine raises the invalid class string text.
TEST(OneCWithoutServer, EveryConnectionIsAnInvalidClassString) {
  const std::string invalid(engine::msg::kInvalidClassString);
  EXPECT_EQ(errorOf([] { ConnectTo_1Cv7("", "", ""); }), invalid);
  EXPECT_EQ(errorOf([] { ConnectTo_1Cv8("", "", true); }), invalid);
  EXPECT_EQ(errorOf([] { ConnectTo_1Cv8_COM("", ""); }), invalid);
}

// ---- counts and identifier lists

struct Case {
  // Label shown by SCOPED_TRACE; a label ending in "list" marks the routines that fill the list.
  const char* name;
  // Receives the handle and the list pointer; count routines ignore the list.
  std::function<int(const Variant&, kv::LineList*)> run;
  int want;
  // Expected list lines, used only for list routines; for counts, the list must keep its "stale"
  // line.
  std::vector<std::string> lines;
  // The whole expected conversation for one run on a connected application.
  CallLog log;
};

TEST_F(OneCBridge, CountsAndListsOfTheConfiguration) {
  // Expected log of a routine that lists a whole collection. First one read of the collection's
  // size, then for each element the Метаданные read, the collection indexed by arg (type code 3 by
  // default) and its Идентификатор. ids("Документ", 2) gives 2 + 3·2 = 8 entries.
  const auto ids = [](std::string_view collection, int n, std::string_view arg = "3") {
    CallLog out{W(M), W(collection) + " 1 ()"};
    for (int j = 0; j < n; ++j) {
      out.push_back(W(M));
      out.push_back(W(collection) + " 1 (" + std::string(arg) + ")");
      out.push_back(W("Идентификатор 1 ()"));
    }
    return out;
  };
  // Expected log of a routine on one named object. The collection is indexed by the name (a text,
  // 8) and the member's size is read. Each element then repeats the chain, with the member indexed
  // by number and its Идентификатор. ofOne(..., 2) gives 3 + 4·2 = 11 entries.
  const auto ofOne = [](std::string_view collection, std::string_view member, int n) {
    CallLog out{W(M), W(collection) + " 1 (8)", W(member) + " 1 ()"};
    for (int j = 0; j < n; ++j) {
      out.push_back(W(M));
      out.push_back(W(collection) + " 1 (8)");
      out.push_back(W(member) + " 1 (3)");
      out.push_back(W("Идентификатор 1 ()"));
    }
    return out;
  };
  // Count routines match the first three entries of ofOne: they read the size and nothing more.
  const auto head = [](const CallLog& log) { return CallLog(log.begin(), log.begin() + 3); };
  // doc carries surrounding blanks yet yields the same calls as a plain name. The all-blank names
  // of the "blank id" cases send nothing and give 0.
  const std::string doc = W(" Счет\t"), reg = W("Продажи"), cat = W("Номенклатура");
  const Case cases[] = {
      {"docs",
       [](auto& h, auto) { return Get_Count_TypeDocs_1Cv7(h); },
       2,
       {},
       logOf({M, "Документ 1 ()"})},
      {"catalogues",
       [](auto& h, auto) { return Get_Count_SbCnts_1Cv7(h); },
       3,
       {},
       logOf({M, "Справочник 1 ()"})},
      {"registers",
       [](auto& h, auto) { return Get_Count_Regs_1Cv7(h); },
       4,
       {},
       logOf({M, "Регистр 1 ()"})},
      {"constants",
       [](auto& h, auto) { return Get_Count_Consts_1Cv7(h); },
       2,
       {},
       logOf({M, "Константа 1 ()"})},
      {"common",
       [](auto& h, auto) { return Get_CountAttrCommonOfDocs_1Cv7(h); },
       2,
       {},
       logOf({M, "ОбщийРеквизитДокумента 1 ()"})},
      {"head",
       [&](auto& h, auto) { return Get_CountAttrHeadOfDoc_1Cv7(h, doc); },
       2,
       {},
       head(ofOne("Документ", "РеквизитШапки", 0))},
      {"table",
       [&](auto& h, auto) { return Get_CountAttrTableOfDoc_1Cv7(h, doc); },
       3,
       {},
       head(ofOne("Документ", "РеквизитТабличнойЧасти", 0))},
      {"catalogue attrs",
       [&](auto& h, auto) { return Get_CountAttrOfSbcnt_1Cv7(h, cat); },
       2,
       {},
       head(ofOne("Справочник", "Реквизит", 0))},
      {"register attrs",
       [&](auto& h, auto) { return Get_CountAttrOfReg_1Cv7(h, reg); },
       1,
       {},
       head(ofOne("Регистр", "Реквизит", 0))},
      {"resources",
       [&](auto& h, auto) { return Get_CountResOfReg_1Cv7(h, reg); },
       2,
       {},
       head(ofOne("Регистр", "Ресурс", 0))},
      {"dimensions",
       [&](auto& h, auto) { return Get_CountMeasureOfReg_1Cv7(h, reg); },
       3,
       {},
       head(ofOne("Регистр", "Измерение", 0))},
      {"blank id",
       [](auto& h, auto) { return Get_CountAttrHeadOfDoc_1Cv7(h, " \t\r\n"); },
       0,
       {},
       {}},
      {"doc list", [](auto& h, auto l) { return Get_TypeDocs_to_List_1Cv7(h, l); }, 2,
       linesOf({"Счет", "Накладная"}), ids("Документ", 2)},
      {"catalogue list", [](auto& h, auto l) { return Get_SbCnts_to_List_1Cv7(h, l); }, 3,
       linesOf({"Номенклатура", "Договоры", "Контрагенты"}), ids("Справочник", 3)},
      {"constant list", [](auto& h, auto l) { return Get_Consts_to_List_1Cv7(h, l); }, 2,
       linesOf({"ОсновнаяВалюта", "НазваниеФирмы"}), ids("Константа", 2)},
      {"common list", [](auto& h, auto l) { return Get_AttrCommonOfDocs_to_List_1Cv7(h, l); }, 2,
       linesOf({"Автор", "Примечание"}), ids("ОбщийРеквизитДокумента", 2)},
      {"head list", [&](auto& h, auto l) { return Get_AttrHeadOfDoc_to_List_1Cv7(h, doc, l); }, 2,
       linesOf({"Контрагент", "Сумма"}), ofOne("Документ", "РеквизитШапки", 2)},
      {"table list", [&](auto& h, auto l) { return Get_AttrTableOfDoc_to_List_1Cv7(h, doc, l); }, 3,
       linesOf({"Товар", "Количество", "Цена"}), ofOne("Документ", "РеквизитТабличнойЧасти", 3)},
      {"catalogue attr list",
       [&](auto& h, auto l) { return Get_AttrOfSbcnt_to_List_1Cv7(h, cat, l); }, 2,
       linesOf({"Артикул", "Единица"}), ofOne("Справочник", "Реквизит", 2)},
      {"register attr list", [&](auto& h, auto l) { return Get_AttrOfReg_to_List_1Cv7(h, reg, l); },
       1, linesOf({"Партия"}), ofOne("Регистр", "Реквизит", 1)},
      {"resource list", [&](auto& h, auto l) { return Get_ResOfReg_to_List_1Cv7(h, reg, l); }, 2,
       linesOf({"Количество", "Сумма"}), ofOne("Регистр", "Ресурс", 2)},
      {"dimension list", [&](auto& h, auto l) { return Get_MeasureOfReg_to_List_1Cv7(h, reg, l); },
       3, linesOf({"Товар", "Склад", "Фирма"}), ofOne("Регистр", "Измерение", 3)},
      {"blank id list",
       [](auto& h, auto l) { return Get_ResOfReg_to_List_1Cv7(h, "  ", l); },
       0,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool isList = std::string_view(c.name).ends_with("list");
    // The list starts with a "stale" line, so list routines must replace it and count routines
    // must leave it alone.
    list_.assignLines({"stale"});
    log().clear();
    // connected() clears the log, so c.log is compared with this run's calls only.
    EXPECT_EQ(c.run(connected(), &list_), c.want);
    EXPECT_EQ(list_.lines(), isList ? c.lines : std::vector<std::string>{"stale"});
    EXPECT_EQ(log(), c.log);
    // Neutral: an empty handle calls nothing, and a list of 0 neither, even when linked.
    log().clear();
    // An empty handle gives 0. For list routines it also empties the list, and a null list gives 0
    // even with a live application.
    EXPECT_EQ(c.run(Variant(), &list_), 0);
    if (isList) {
      EXPECT_EQ(list_.count(), 0);
      EXPECT_EQ(c.run(connected(), nullptr), 0);
    }
    EXPECT_EQ(log(), CallLog{});
  }
}

TEST_F(OneCBridge, AttributesOfADocumentJoinTheThreeReaders) {
  const std::string doc = W("Счет");
  kv::LineList part;
  CallLog expected;
  // The unary plus turns each captureless lambda into a function pointer, so all three have one
  // type in the initializer list.
  for (auto reader : {+[](const Variant&h, std::string_view, kv::LineList*l) {
                        return Get_AttrCommonOfDocs_to_List_1Cv7(h, l);
                      },
                      +[](const Variant&h, std::string_view d, kv::LineList*l) {
                        return Get_AttrHeadOfDoc_to_List_1Cv7(h, d, l);
                      },
                      +[](const Variant&h, std::string_view d, kv::LineList*l) {
                        return Get_AttrTableOfDoc_to_List_1Cv7(h, d, l);
                      }}) {
    // connected() clears the log before each reader, so the calls appended to expected are exactly
    // that reader's.
    reader(connected(), doc, &part);
    expected.insert(expected.end(), log().begin(), log().end());
  }
  // The combined reader gives the readers' lines in their order, 2 common + 2 head + 3 table = 7,
  // with the same conversation as the three readers run in turn.
  EXPECT_EQ(Get_AttrOfDoc_to_List_1Cv7(connected(), doc, &list_), 7);
  EXPECT_EQ(list_.lines(),
            linesOf({"Автор", "Примечание", "Контрагент", "Сумма", "Товар", "Количество", "Цена"}));
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(Get_CountAttrOfDoc_1Cv7(connected(), doc), 7);

  // A blank document: the common attributes alone.
  EXPECT_EQ(Get_AttrOfDoc_to_List_1Cv7(connected(), " ", &list_), 2);
  EXPECT_EQ(list_.lines(), linesOf({"Автор", "Примечание"}));
  EXPECT_EQ(Get_CountAttrOfDoc_1Cv7(connected(), ""), 2);
  // The log holds only the last count, which read only the common attributes' size.
  EXPECT_EQ(log(), logOf({M, "ОбщийРеквизитДокумента 1 ()"}));
  // A null list gives 0 and sends nothing.
  EXPECT_EQ(Get_AttrOfDoc_to_List_1Cv7(connected(), doc, nullptr), 0);
  EXPECT_EQ(log(), CallLog{});
}

TEST_F(OneCBridge, RegistersByKind) {
  const std::vector<std::string> all =
      linesOf({"ОстаткиТоваров", "Продажи", "Взаиморасчеты", "Прочий"});
  struct Mode {
    int nrMode;
    std::vector<std::string> want;
  };
  // nrMode 1 keeps two of the four registers, 2 keeps one, 0 and -1 keep all four, and 3 keeps
  // none.
  for (const Mode& m : {Mode{1, linesOf({"ОстаткиТоваров", "Взаиморасчеты"})},
                        Mode{2, linesOf({"Продажи"})}, Mode{0, all}, Mode{-1, all}, Mode{3, {}}}) {
    EXPECT_EQ(Get_Regs_to_List_1Cv7(connected(), m.nrMode, &list_),
              static_cast<int>(m.want.size()));
    EXPECT_EQ(list_.lines(), m.want) << m.nrMode;
    // In every mode, each register is fetched and its ТипРегистра read; only kept registers also
    // have their Идентификатор read.
    CallLog expected = logOf({M, "Регистр 1 ()"});
    for (const std::string& id : all) {
      for (auto l : {M, std::string_view("Регистр 1 (3)"), std::string_view("ТипРегистра 1 ()")})
        expected.push_back(W(l));
      if (std::find(m.want.begin(), m.want.end(), id) != m.want.end())
        expected.push_back(W("Идентификатор 1 ()"));
    }
    EXPECT_EQ(log(), expected) << m.nrMode;
  }
}

// ---- configuration properties and descriptions

// The 50 names letter for letter, "ДлинаСуммыОперация" as 1C spells it.
constexpr std::string_view kPropertyNames[] = {
    "Идентификатор",
    "ПолныйИдентификатор",
    "Синоним",
    "Комментарий",
    "АвторКороткаяИнформация",
    "АвторРазвернутаяИнформация",
    "Пароль",
    "Язык",
    "Округление",
    "НепосредственноеУдалениеОбъектов",
    "ОбщийРеквизитДокумента",
    "МаксДлинаКодаСчета",
    "ДлинаНаименованияСчета",
    "КоличУчетТолькоПоАналитике",
    "МаксимальноеКоличествоСубконто",
    "СпособРедактированияСчетов",
    "ОсновнаяФормаПланаСчетов",
    "ОсновнаяФормаПланаСчетовДляВыбора",
    "ДлинаСодержанияОперации",
    "ДлинаСуммыОперация",
    "ТочностьСуммыОперации",
    "РазделятьТриадыСуммыОперации",
    "РежимРасчетаСуммыОперации",
    "СуммаОперацииПоВалютнойСумме",
    "РежимРасчетаСуммыОперацииВыбирается",
    "РедактироватьОперациюДокумента",
    "ОсновнаяФормаЖурналаОпераций",
    "ОсновнаяФормаЖурналаОперацийДляВыбора",
    "ДлинаСуммыПроводки",
    "ТочностьСуммыПроводки",
    "РазделятьТриадыСуммыПроводки",
    "ДлинаВалютнойСуммыПроводки",
    "ТочностьВалютнойСуммыПроводки",
    "РазделятьТриадыВалютнойСуммыПроводки",
    "ДлинаКоличестваПроводки",
    "ТочностьКоличестваПроводки",
    "РазделятьТриадыКоличестваПроводки",
    "ОтборПоСчету",
    "ОтборПоДтКт",
    "ГлубинаОтбораПоСчету",
    "ОтборПоСуммеОперации",
    "ОтборПоСодержаниюОперации",
    "ОтборПоВалютеПроводки",
    "ОтборПоСуммеПроводки",
    "ОтборПоВалютнойСуммеПроводки",
    "ОтборПоКоличествоПроводки",
    "ОтборПоПлануСчетов",
    "РазрешеныСложныеПроводки",
    "ОсновнаяФормаЖурналаПроводок",
    "ОсновнаяФормаЖурналаПроводокВПредставленииОперации"};

// The routine reads all 50 names, each after its own Метаданные read, so no value comes from an
// earlier fetch.
TEST_F(OneCBridge, FiftyPropertiesEachReadAnew) {
  for (const bool upper : {false, true}) {
    EXPECT_EQ(GetProperty_1Cv7(connected(), &list_, upper), 50);
    CallLog expected;
    std::vector<std::string> names;
    for (std::string_view n : kPropertyNames) {
      expected.push_back(W(M));
      expected.push_back(W(n) + " 1 ()");
      // Each line begins with the name and "="; with upper set, UpCaseCyrLatStr upper-cases the
      // whole prefix.
      names.push_back(upper ? UpCaseCyrLatStr(W(n) + "=") : W(n) + "=");
    }
    EXPECT_EQ(log(), expected);
    ASSERT_EQ(list_.count(), 50);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(list_[i].substr(0, names[i].size()), names[i]) << i;
    const std::string prefix = upper ? W("ИДЕНТИФИКАТОР=") : W("Идентификатор=");
    EXPECT_EQ(list_[0], prefix + W("Торговля"));  // the value blank-trimmed, as 1C wrote it
    EXPECT_EQ(list_[2], upper ? W("СИНОНИМ=") : W("Синоним="));  // an empty value keeps its line
    EXPECT_EQ(list_[6].substr(names[6].size()), "tajna");        // the password line stays
    EXPECT_EQ(list_[9].substr(names[9].size()), "2");            // read as an integer
    EXPECT_EQ(list_[19].substr(names[19].size()), "15");
  }
  // A null list or an empty handle gives 0 and no calls; the empty-handle call also empties the
  // list.
  EXPECT_EQ(GetProperty_1Cv7(connected(), nullptr, false), 0);
  EXPECT_EQ(GetProperty_1Cv7(Variant(), &list_, false), 0);
  EXPECT_EQ(list_.count(), 0);
  EXPECT_EQ(log(), CallLog{});
}

TEST_F(OneCBridge, CatalogueDescriptions) {
  // Expected log entries for argument-free reads of the given members, in order.
  const auto described = [](std::initializer_list<std::string_view> names) {
    CallLog out;
    for (std::string_view n : names) out.push_back(W(n) + " 1 ()");
    return out;
  };
  const CallLog catalogueMembers =
      described({"Идентификатор", "Синоним", "ТипКода", "ДлинаКода", "СерииКодов",
                 "ДлинаНаименования", "ОсновноеПредставление", "КонтрольУникальности",
                 "АвтоНумерация", "КоличествоУровней", "ГруппыВпереди", "СпособРедактирования",
                 "ЕдинаяФормаЭлемента", "Комментарий", "Владелец", "Выбран"});
  // The catalogue is first looked up and its Выбран read. Then it is fetched once more, and the 16
  // members are read from it.
  CallLog expected = logOf({M, "Справочник 1 (8)", "Выбран 1 ()", M, "Справочник 1 (8)"});
  expected.insert(expected.end(), catalogueMembers.begin(), catalogueMembers.end());

  // The blanks around the name do not stop the lookup. 16 members are read but only 13 lines
  // result, because some, such as the empty Комментарий and the absent Владелец, leave none.
  EXPECT_EQ(Get_InfoSbcnt_to_List_1Cv7(connected(), W(" Номенклатура "), &list_), 13);
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(list_[0], W("Идентификатор=Номенклатура"));
  EXPECT_EQ(list_.value(W("ОсновноеПредставление")), W("ВВидеНаименования"));
  EXPECT_EQ(list_.indexOfName(W("Комментарий")), -1);  // an empty value leaves no line
  EXPECT_EQ(list_.indexOfName(W("Владелец")), -1);     // no owner

  log().clear();
  // Договоры has an owner, so one more read follows for the owner's Идентификатор, and its line
  // comes last.
  EXPECT_EQ(Get_InfoSbcnt_to_List_1Cv7(connected(), W("Договоры"), &list_), 13);
  EXPECT_EQ(list_[list_.count() - 1], W("Владелец=Контрагенты"));
  EXPECT_EQ(list_.indexOfName(W("Синоним")), -1);
  expected.push_back(W("Идентификатор 1 ()"));  // the owner's
  EXPECT_EQ(log(), expected);

  // An attribute: the catalogue, then the attribute, present.
  log().clear();
  EXPECT_EQ(
      Get_InfoAttrOfSbcnt_to_List_1Cv7(connected(), W("Номенклатура"), W(" Артикул "), &list_), 13);
  CallLog attr = logOf({M, "Справочник 1 (8)", "Выбран 1 ()", M, "Справочник 1 (8)",
                        "Реквизит 1 (8)", "Выбран 1 ()", M, "Справочник 1 (8)", "Реквизит 1 (8)"});
  const CallLog attrMembers =
      described({"Идентификатор", "Синоним", "Тип", "Вид", "Периодический", "Длина", "Точность",
                 "Неотрицательный", "РазделятьТриады", "Сортировка", "Отбор", "Использование",
                 "ИзменяетсяДокументами", "РучноеИзменение", "Комментарий"});
  attr.insert(attr.end(), attrMembers.begin(), attrMembers.end());
  EXPECT_EQ(log(), attr);
  EXPECT_EQ(list_.value(W("Тип")), W("Строка"));
  EXPECT_EQ(list_.indexOfName(W("Вид")), -1);

  // What the configuration lacks gives an empty list, not an error.
  struct Absent {
    // A call of the routine returning its result, paired with the conversation expected from it.
    std::function<int()> run;
    CallLog log;
  };
  const Variant app = connected();
  // A missing catalogue stops after its Выбран read, and a missing attribute after the attribute's
  // Выбран. A blank attribute name, an empty handle and a null list send nothing.
  const Absent absent[] = {
      {[&] { return Get_InfoSbcnt_to_List_1Cv7(app, W("Нет"), &list_); },
       logOf({M, "Справочник 1 (8)", "Выбран 1 ()"})},
      {[&] { return Get_InfoAttrOfSbcnt_to_List_1Cv7(app, W("Номенклатура"), W("Нет"), &list_); },
       logOf({M, "Справочник 1 (8)", "Выбран 1 ()", M, "Справочник 1 (8)", "Реквизит 1 (8)",
              "Выбран 1 ()"})},
      {[&] { return Get_InfoAttrOfSbcnt_to_List_1Cv7(app, W("Номенклатура"), " ", &list_); }, {}},
      {[&] { return Get_InfoSbcnt_to_List_1Cv7(Variant(), W("Договоры"), &list_); }, {}},
      {[&] { return Get_InfoSbcnt_to_List_1Cv7(app, W("Договоры"), nullptr); }, {}},
  };
  for (const Absent& a : absent) {
    log().clear();
    // The stale line is restored each time; only the 0 result and the log are compared.
    list_.assignLines({"stale"});
    EXPECT_EQ(a.run(), 0);
    EXPECT_EQ(log(), a.log);
  }
}

// ---- 1C's answers as outside input

TEST(OneCAnswers, BadAnswersEndTheRoutineWithAClearError) {
  auto log = std::make_shared<CallLog>();
  // Builds an application whose Метаданные returns m. m's Документ answers count when called
  // without arguments, fails for an index above 2, and otherwise returns element.
  const auto appAnswering = [&](Variant count, Variant element) {
    auto m = makeIntrusive<RecordingDispatch>(log);
    m->on(W("Документ"), [count, element](std::span<Variant> a, Variant* r) {
      if (a.empty()) {
        *r = count;
      } else if (a[0].toInt() > 2) {
        return engine::kOleException;  // past what 1C holds
      } else {
        *r = element;
      }
      return engine::kOleOk;
    });
    auto app = makeIntrusive<RecordingDispatch>(log);
    app->value(W("Метаданные"), Variant(engine::DispatchPtr(m)));
    return Variant(engine::DispatchPtr(app));
  };
  auto doc = makeIntrusive<RecordingDispatch>(log);
  doc->value(W("Идентификатор"), Variant(" d "));
  // docValue is one object returned for every index, so each line comes from its single
  // identifier.
  const Variant docValue{engine::DispatchPtr(doc)};
  struct Case {
    const char* name;
    Variant count, element;
    std::string error;
    int lines;
  };
  // The text "2" converts to 2, and -3 gives no lines and no error. "many" and Null cannot
  // convert, and a non-object element fails. A count of 5 reaches index 3, which fails after two
  // lines were added, and the error names the member.
  const Case cases[] = {
      {"count as text", Variant("2"), docValue, "", 2},
      {"count below 1", Variant(-3), docValue, "", 0},
      {"count not a number", Variant("many"), docValue, "Invalid variant type conversion", 0},
      {"count null", Variant::null(), docValue, "Invalid variant type conversion", 0},
      {"element not an object", Variant(2), Variant(7), "Invalid variant type conversion", 0},
      {"more than 1C holds", Variant(5), docValue, W("OLE error 80020009: Документ"), 2},
  };
  for (const Case& c : cases) {
    kv::LineList list;
    const Variant app = appAnswering(c.count, c.element);
    // errorOf gives "<no error>" when the routine returns normally, as the comparison below
    // expects.
    const std::string error = errorOf([&] { Get_TypeDocs_to_List_1Cv7(app, &list); });
    EXPECT_EQ(error, c.error.empty() ? "<no error>" : c.error) << c.name;
    EXPECT_EQ(list.count(), c.lines) << c.name;  // lines added before an error stay
  }
  // A Metadata answer that is no object, and a Null handle: the conversion error.
  auto app = makeIntrusive<RecordingDispatch>(log);
  // A Метаданные answer of 5 cannot be used as an object.
  app->value(W("Метаданные"), Variant(5));
  EXPECT_EQ(errorOf([&] { Get_Count_Regs_1Cv7(Variant(engine::DispatchPtr(app))); }),
            "Invalid variant type conversion");
  // A Null handle, which the releasers accept as linked, makes a count fail with the conversion
  // error.
  EXPECT_EQ(errorOf([] { Get_Count_Regs_1Cv7(Variant::null()); }),
            "Invalid variant type conversion");
}

}  // namespace
}  // namespace kv::lib
