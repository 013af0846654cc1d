#include "library/bridges/onec.h"

#include <array>
#include <string>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/desktop/net.h"
#include "library/strings/str_basics.h"
#include "platform/cp1251.h"

namespace kv::lib {

using engine::Variant;

namespace {

// Member names of the 1C object model, letter for letter (CP1251).
// Метаданные
constexpr std::string_view kMetadata = "\xCC\xE5\xF2\xE0\xE4\xE0\xED\xED\xFB\xE5";
// Идентификатор
constexpr std::string_view kIdentifier = "\xC8\xE4\xE5\xED\xF2\xE8\xF4\xE8\xEA\xE0\xF2\xEE\xF0";
// Выбран
constexpr std::string_view kChosen = "\xC2\xFB\xE1\xF0\xE0\xED";
// Владелец
constexpr std::string_view kOwner = "\xC2\xEB\xE0\xE4\xE5\xEB\xE5\xF6";
// Документ
constexpr std::string_view kDocument = "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2";
// Справочник
constexpr std::string_view kCatalogue = "\xD1\xEF\xF0\xE0\xE2\xEE\xF7\xED\xE8\xEA";
// Регистр
constexpr std::string_view kRegister = "\xD0\xE5\xE3\xE8\xF1\xF2\xF0";
// Константа
constexpr std::string_view kConstant = "\xCA\xEE\xED\xF1\xF2\xE0\xED\xF2\xE0";
// ОбщийРеквизитДокумента
constexpr std::string_view kCommonDocAttr =
    "\xCE\xE1\xF9\xE8\xE9\xD0\xE5\xEA\xE2\xE8\xE7\xE8\xF2\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0";
// РеквизитШапки
constexpr std::string_view kHeadAttr = "\xD0\xE5\xEA\xE2\xE8\xE7\xE8\xF2\xD8\xE0\xEF\xEA\xE8";
// РеквизитТабличнойЧасти
constexpr std::string_view kTableAttr =
    "\xD0\xE5\xEA\xE2\xE8\xE7\xE8\xF2\xD2\xE0\xE1\xEB\xE8\xF7\xED\xEE\xE9\xD7\xE0\xF1\xF2\xE8";
// Реквизит
constexpr std::string_view kAttribute = "\xD0\xE5\xEA\xE2\xE8\xE7\xE8\xF2";
// Ресурс
constexpr std::string_view kResource = "\xD0\xE5\xF1\xF3\xF0\xF1";
// Измерение
constexpr std::string_view kDimension = "\xC8\xE7\xEC\xE5\xF0\xE5\xED\xE8\xE5";
// ТипРегистра
constexpr std::string_view kRegisterKind = "\xD2\xE8\xEF\xD0\xE5\xE3\xE8\xF1\xF2\xF0\xE0";
// Остатки
constexpr std::string_view kBalance = "\xCE\xF1\xF2\xE0\xF2\xEA\xE8";
// Обороты
constexpr std::string_view kTurnover = "\xCE\xE1\xEE\xF0\xEE\xF2\xFB";
// The one property read as an integer rather than a text.
// НепосредственноеУдалениеОбъектов
constexpr std::string_view kDirectDelete =
    "\xCD\xE5\xEF\xEE\xF1\xF0\xE5\xE4\xF1\xF2\xE2\xE5\xED\xED\xEE\xE5\xD3\xE4\xE0\xEB\xE5\xED\xE8"
    "\xE5\xCE\xE1\xFA\xE5\xEA\xF2\xEE\xE2";
// 1С:Предприятие (the second character is the Cyrillic С)
// 1С:Предприятие
constexpr std::string_view kDefaultCaption = "1\xD1:\xCF\xF0\xE5\xE4\xEF\xF0\xE8\xFF\xF2\xE8\xE5";
constexpr int kShowCommand = 5;  // SW_SHOW

// The configuration properties, in the order of their lines ("ДлинаСуммыОперация" is the
// member's real name).
constexpr std::array<std::string_view, 50> kProperties =
    {
        "\xC8\xE4\xE5\xED\xF2\xE8\xF4\xE8\xEA\xE0\xF2\xEE\xF0",  // Идентификатор
        "\xCF\xEE\xEB\xED\xFB\xE9\xC8\xE4\xE5\xED\xF2\xE8\xF4\xE8\xEA\xE0\xF2\xEE\xF0",  // ПолныйИдентификатор
        "\xD1\xE8\xED\xEE\xED\xE8\xEC",                  // Синоним
        "\xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9",  // Комментарий
        "\xC0\xE2\xF2\xEE\xF0\xCA\xEE\xF0\xEE\xF2\xEA\xE0\xFF\xC8\xED\xF4\xEE\xF0\xEC\xE0\xF6\xE8"
        "\xFF",  // АвторКороткаяИнформация
        "\xC0\xE2\xF2\xEE\xF0\xD0\xE0\xE7\xE2\xE5\xF0\xED\xF3\xF2\xE0\xFF\xC8\xED\xF4\xEE\xF0\xEC"
        "\xE0\xF6\xE8\xFF",          // АвторРазвернутаяИнформация
        "\xCF\xE0\xF0\xEE\xEB\xFC",  // Пароль
        "\xDF\xE7\xFB\xEA",          // Язык
        "\xCE\xEA\xF0\xF3\xE3\xEB\xE5\xED\xE8\xE5",  // Округление
        "\xCD\xE5\xEF\xEE\xF1\xF0\xE5\xE4\xF1\xF2\xE2\xE5\xED\xED\xEE\xE5\xD3\xE4\xE0\xEB\xE5\xED"
        "\xE8\xE5\xCE\xE1\xFA\xE5\xEA\xF2\xEE\xE2",  // НепосредственноеУдалениеОбъектов
        "\xCE\xE1\xF9\xE8\xE9\xD0\xE5\xEA\xE2\xE8\xE7\xE8\xF2\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0",  // ОбщийРеквизитДокумента
        "\xCC\xE0\xEA\xF1\xC4\xEB\xE8\xED\xE0\xCA\xEE\xE4\xE0\xD1\xF7\xE5\xF2\xE0",  // МаксДлинаКодаСчета
        "\xC4\xEB\xE8\xED\xE0\xCD\xE0\xE8\xEC\xE5\xED\xEE\xE2\xE0\xED\xE8\xFF\xD1\xF7\xE5\xF2\xE0",  // ДлинаНаименованияСчета
        "\xCA\xEE\xEB\xE8\xF7\xD3\xF7\xE5\xF2\xD2\xEE\xEB\xFC\xEA\xEE\xCF\xEE\xC0\xED\xE0\xEB\xE8"
        "\xF2\xE8\xEA\xE5",  // КоличУчетТолькоПоАналитике
        "\xCC\xE0\xEA\xF1\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE"
        "\xD1\xF3\xE1\xEA\xEE\xED\xF2\xEE",  // МаксимальноеКоличествоСубконто
        "\xD1\xEF\xEE\xF1\xEE\xE1\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xFF\xD1\xF7"
        "\xE5\xF2\xEE\xE2",  // СпособРедактированияСчетов
        "\xCE\xF1\xED\xEE\xE2\xED\xE0\xFF\xD4\xEE\xF0\xEC\xE0\xCF\xEB\xE0\xED\xE0\xD1\xF7\xE5\xF2"
        "\xEE\xE2",  // ОсновнаяФормаПланаСчетов
        "\xCE\xF1\xED\xEE\xE2\xED\xE0\xFF\xD4\xEE\xF0\xEC\xE0\xCF\xEB\xE0\xED\xE0\xD1\xF7\xE5\xF2"
        "\xEE\xE2\xC4\xEB\xFF\xC2\xFB\xE1\xEE\xF0\xE0",  // ОсновнаяФормаПланаСчетовДляВыбора
        "\xC4\xEB\xE8\xED\xE0\xD1\xEE\xE4\xE5\xF0\xE6\xE0\xED\xE8\xFF\xCE\xEF\xE5\xF0\xE0\xF6\xE8"
        "\xE8",  // ДлинаСодержанияОперации
        "\xC4\xEB\xE8\xED\xE0\xD1\xF3\xEC\xEC\xFB\xCE\xEF\xE5\xF0\xE0\xF6\xE8\xFF",  // ДлинаСуммыОперация
        "\xD2\xEE\xF7\xED\xEE\xF1\xF2\xFC\xD1\xF3\xEC\xEC\xFB\xCE\xEF\xE5\xF0\xE0\xF6\xE8\xE8",  // ТочностьСуммыОперации
        "\xD0\xE0\xE7\xE4\xE5\xEB\xFF\xF2\xFC\xD2\xF0\xE8\xE0\xE4\xFB\xD1\xF3\xEC\xEC\xFB\xCE\xEF"
        "\xE5\xF0\xE0\xF6\xE8\xE8",  // РазделятьТриадыСуммыОперации
        "\xD0\xE5\xE6\xE8\xEC\xD0\xE0\xF1\xF7\xE5\xF2\xE0\xD1\xF3\xEC\xEC\xFB\xCE\xEF\xE5\xF0\xE0"
        "\xF6\xE8\xE8",  // РежимРасчетаСуммыОперации
        "\xD1\xF3\xEC\xEC\xE0\xCE\xEF\xE5\xF0\xE0\xF6\xE8\xE8\xCF\xEE\xC2\xE0\xEB\xFE\xF2\xED\xEE"
        "\xE9\xD1\xF3\xEC\xEC\xE5",  // СуммаОперацииПоВалютнойСумме
        "\xD0\xE5\xE6\xE8\xEC\xD0\xE0\xF1\xF7\xE5\xF2\xE0\xD1\xF3\xEC\xEC\xFB\xCE\xEF\xE5\xF0\xE0"
        "\xF6\xE8\xE8\xC2\xFB\xE1\xE8\xF0\xE0\xE5\xF2\xF1\xFF",  // РежимРасчетаСуммыОперацииВыбирается
        "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xF2\xFC\xCE\xEF\xE5\xF0\xE0\xF6\xE8\xFE\xC4"
        "\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0",  // РедактироватьОперациюДокумента
        "\xCE\xF1\xED\xEE\xE2\xED\xE0\xFF\xD4\xEE\xF0\xEC\xE0\xC6\xF3\xF0\xED\xE0\xEB\xE0\xCE\xEF"
        "\xE5\xF0\xE0\xF6\xE8\xE9",  // ОсновнаяФормаЖурналаОпераций
        "\xCE\xF1\xED\xEE\xE2\xED\xE0\xFF\xD4\xEE\xF0\xEC\xE0\xC6\xF3\xF0\xED\xE0\xEB\xE0\xCE\xEF"
        "\xE5\xF0\xE0\xF6\xE8\xE9\xC4\xEB\xFF\xC2\xFB\xE1\xEE\xF0\xE0",  // ОсновнаяФормаЖурналаОперацийДляВыбора
        "\xC4\xEB\xE8\xED\xE0\xD1\xF3\xEC\xEC\xFB\xCF\xF0\xEE\xE2\xEE\xE4\xEA\xE8",  // ДлинаСуммыПроводки
        "\xD2\xEE\xF7\xED\xEE\xF1\xF2\xFC\xD1\xF3\xEC\xEC\xFB\xCF\xF0\xEE\xE2\xEE\xE4\xEA\xE8",  // ТочностьСуммыПроводки
        "\xD0\xE0\xE7\xE4\xE5\xEB\xFF\xF2\xFC\xD2\xF0\xE8\xE0\xE4\xFB\xD1\xF3\xEC\xEC\xFB\xCF\xF0"
        "\xEE\xE2\xEE\xE4\xEA\xE8",  // РазделятьТриадыСуммыПроводки
        "\xC4\xEB\xE8\xED\xE0\xC2\xE0\xEB\xFE\xF2\xED\xEE\xE9\xD1\xF3\xEC\xEC\xFB\xCF\xF0\xEE\xE2"
        "\xEE\xE4\xEA\xE8",  // ДлинаВалютнойСуммыПроводки
        "\xD2\xEE\xF7\xED\xEE\xF1\xF2\xFC\xC2\xE0\xEB\xFE\xF2\xED\xEE\xE9\xD1\xF3\xEC\xEC\xFB\xCF"
        "\xF0\xEE\xE2\xEE\xE4\xEA\xE8",  // ТочностьВалютнойСуммыПроводки
        "\xD0\xE0\xE7\xE4\xE5\xEB\xFF\xF2\xFC\xD2\xF0\xE8\xE0\xE4\xFB\xC2\xE0\xEB\xFE\xF2\xED\xEE"
        "\xE9\xD1\xF3\xEC\xEC\xFB\xCF\xF0\xEE\xE2\xEE\xE4\xEA\xE8",  // РазделятьТриадыВалютнойСуммыПроводки
        "\xC4\xEB\xE8\xED\xE0\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xE0\xCF\xF0\xEE\xE2\xEE\xE4\xEA"
        "\xE8",  // ДлинаКоличестваПроводки
        "\xD2\xEE\xF7\xED\xEE\xF1\xF2\xFC\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xE0\xCF\xF0\xEE\xE2"
        "\xEE\xE4\xEA\xE8",  // ТочностьКоличестваПроводки
        "\xD0\xE0\xE7\xE4\xE5\xEB\xFF\xF2\xFC\xD2\xF0\xE8\xE0\xE4\xFB\xCA\xEE\xEB\xE8\xF7\xE5\xF1"
        "\xF2\xE2\xE0\xCF\xF0\xEE\xE2\xEE\xE4\xEA\xE8",  // РазделятьТриадыКоличестваПроводки
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xD1\xF7\xE5\xF2\xF3",  // ОтборПоСчету
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xC4\xF2\xCA\xF2",      // ОтборПоДтКт
        "\xC3\xEB\xF3\xE1\xE8\xED\xE0\xCE\xF2\xE1\xEE\xF0\xE0\xCF\xEE\xD1\xF7\xE5\xF2\xF3",  // ГлубинаОтбораПоСчету
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xD1\xF3\xEC\xEC\xE5\xCE\xEF\xE5\xF0\xE0\xF6\xE8\xE8",  // ОтборПоСуммеОперации
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xD1\xEE\xE4\xE5\xF0\xE6\xE0\xED\xE8\xFE\xCE\xEF\xE5\xF0\xE0"
        "\xF6\xE8\xE8",  // ОтборПоСодержаниюОперации
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xC2\xE0\xEB\xFE\xF2\xE5\xCF\xF0\xEE\xE2\xEE\xE4\xEA\xE8",  // ОтборПоВалютеПроводки
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xD1\xF3\xEC\xEC\xE5\xCF\xF0\xEE\xE2\xEE\xE4\xEA\xE8",  // ОтборПоСуммеПроводки
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xC2\xE0\xEB\xFE\xF2\xED\xEE\xE9\xD1\xF3\xEC\xEC\xE5\xCF\xF0"
        "\xEE\xE2\xEE\xE4\xEA\xE8",  // ОтборПоВалютнойСуммеПроводки
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE\xCF\xF0\xEE\xE2\xEE"
        "\xE4\xEA\xE8",  // ОтборПоКоличествоПроводки
        "\xCE\xF2\xE1\xEE\xF0\xCF\xEE\xCF\xEB\xE0\xED\xF3\xD1\xF7\xE5\xF2\xEE\xE2",  // ОтборПоПлануСчетов
        "\xD0\xE0\xE7\xF0\xE5\xF8\xE5\xED\xFB\xD1\xEB\xEE\xE6\xED\xFB\xE5\xCF\xF0\xEE\xE2\xEE\xE4"
        "\xEA\xE8",  // РазрешеныСложныеПроводки
        "\xCE\xF1\xED\xEE\xE2\xED\xE0\xFF\xD4\xEE\xF0\xEC\xE0\xC6\xF3\xF0\xED\xE0\xEB\xE0\xCF\xF0"
        "\xEE\xE2\xEE\xE4\xEE\xEA",  // ОсновнаяФормаЖурналаПроводок
        "\xCE\xF1\xED\xEE\xE2\xED\xE0\xFF\xD4\xEE\xF0\xEC\xE0\xC6\xF3\xF0\xED\xE0\xEB\xE0\xCF\xF0"
        "\xEE\xE2\xEE\xE4\xEE\xEA\xC2\xCF\xF0\xE5\xE4\xF1\xF2\xE0\xE2\xEB\xE5\xED\xE8\xE8\xCE\xEF"
        "\xE5\xF0\xE0\xF6\xE8\xE8",  // ОсновнаяФормаЖурналаПроводокВПредставленииОперации
};
static_assert(kProperties.size() == 50);

// A catalogue's and a catalogue attribute's described members, in line order.
constexpr std::string_view kCatalogueInfo[] = {
    "\xC8\xE4\xE5\xED\xF2\xE8\xF4\xE8\xEA\xE0\xF2\xEE\xF0",  // Идентификатор
    "\xD1\xE8\xED\xEE\xED\xE8\xEC",                          // Синоним
    "\xD2\xE8\xEF\xCA\xEE\xE4\xE0",                          // ТипКода
    "\xC4\xEB\xE8\xED\xE0\xCA\xEE\xE4\xE0",                  // ДлинаКода
    "\xD1\xE5\xF0\xE8\xE8\xCA\xEE\xE4\xEE\xE2",              // СерииКодов
    "\xC4\xEB\xE8\xED\xE0\xCD\xE0\xE8\xEC\xE5\xED\xEE\xE2\xE0\xED\xE8\xFF",  // ДлинаНаименования
    "\xCE\xF1\xED\xEE\xE2\xED\xEE\xE5\xCF\xF0\xE5\xE4\xF1\xF2\xE0\xE2\xEB\xE5\xED\xE8\xE5",  // ОсновноеПредставление
    "\xCA\xEE\xED\xF2\xF0\xEE\xEB\xFC\xD3\xED\xE8\xEA\xE0\xEB\xFC\xED\xEE\xF1\xF2\xE8",  // КонтрольУникальности
    "\xC0\xE2\xF2\xEE\xCD\xF3\xEC\xE5\xF0\xE0\xF6\xE8\xFF",  // АвтоНумерация
    "\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE\xD3\xF0\xEE\xE2\xED\xE5\xE9",  // КоличествоУровней
    "\xC3\xF0\xF3\xEF\xEF\xFB\xC2\xEF\xE5\xF0\xE5\xE4\xE8",  // ГруппыВпереди
    "\xD1\xEF\xEE\xF1\xEE\xE1\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xFF",  // СпособРедактирования
    "\xC5\xE4\xE8\xED\xE0\xFF\xD4\xEE\xF0\xEC\xE0\xDD\xEB\xE5\xEC\xE5\xED\xF2\xE0",  // ЕдинаяФормаЭлемента
    "\xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9",  // Комментарий
};
constexpr std::string_view
    kAttributeInfo
        [] =
            {
                "\xC8\xE4\xE5\xED\xF2\xE8\xF4\xE8\xEA\xE0\xF2\xEE\xF0",  // Идентификатор
                "\xD1\xE8\xED\xEE\xED\xE8\xEC",                          // Синоним
                "\xD2\xE8\xEF",                                          // Тип
                "\xC2\xE8\xE4",                                          // Вид
                "\xCF\xE5\xF0\xE8\xEE\xE4\xE8\xF7\xE5\xF1\xEA\xE8\xE9",  // Периодический
                "\xC4\xEB\xE8\xED\xE0",                                  // Длина
                "\xD2\xEE\xF7\xED\xEE\xF1\xF2\xFC",                      // Точность
                "\xCD\xE5\xEE\xF2\xF0\xE8\xF6\xE0\xF2\xE5\xEB\xFC\xED\xFB\xE9",  // Неотрицательный
                "\xD0\xE0\xE7\xE4\xE5\xEB\xFF\xF2\xFC\xD2\xF0\xE8\xE0\xE4\xFB",  // РазделятьТриады
                "\xD1\xEE\xF0\xF2\xE8\xF0\xEE\xE2\xEA\xE0",              // Сортировка
                "\xCE\xF2\xE1\xEE\xF0",                                  // Отбор
                "\xC8\xF1\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xED\xE8\xE5",  // Использование
                "\xC8\xE7\xEC\xE5\xED\xFF\xE5\xF2\xF1\xFF\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0\xEC"
                "\xE8",  // ИзменяетсяДокументами
                "\xD0\xF3\xF7\xED\xEE\xE5\xC8\xE7\xEC\xE5\xED\xE5\xED\xE8\xE5",  // РучноеИзменение
                "\xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9",  // Комментарий
};

// Every member of the bridge is called as a method that returns a value.
Variant call(const Variant& object, std::string_view member, std::span<Variant> args = {},
             engine::ByRefMask byRef = 0) {
  return engine::CallMember(object, member, engine::kDispatchMethod, args, byRef, true);
}

Variant oleText(std::string_view s) {
  return Variant::fromOleStr(s);
}

// M.<collection>(arg), with M read anew.
Variant elementOf(const Variant& app, std::string_view collection, Variant arg) {
  Variant args[] = {std::move(arg)};
  return call(call(app, kMetadata), collection, args);
}

// What the presence tests answer: present when greater than 0 by the value rules.
bool chosen(const Variant& object) {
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
  if (path.member.empty()) {
    if (position) return elementOf(app, path.collection, *position);
    return call(call(app, kMetadata), path.collection);
  }
  const Variant owner = elementOf(app, path.collection, oleText(id));
  if (!position) return call(owner, path.member);
  Variant args[] = {*position};
  return call(owner, path.member, args);
}

int countOf(const Variant& app, const MetaPath& path, std::string_view id) {
  return step(app, path, id, nullptr).toInt();
}

// The trimmed identifiers of every element, added to the list; gives the list's count.
int fillIds(const Variant& app, const MetaPath& path, std::string_view id, kv::LineList& list) {
  const std::int64_t n = countOf(app, path, id);
  for (std::int64_t j = 1; j <= n; ++j) {
    Variant position(static_cast<std::int32_t>(j));
    list.add(Trim(textOf(call(step(app, path, id, &position), kIdentifier))));
  }
  return list.count();
}

int guardedCount(const Variant& app, const MetaPath& path) {
  return app.isEmpty() ? 0 : countOf(app, path, {});
}

int guardedCount(const Variant& app, const MetaPath& path, std::string_view id) {
  const std::string trimmed = Trim(id);
  if (app.isEmpty() || trimmed.empty()) return 0;
  return countOf(app, path, trimmed);
}

int guardedList(const Variant& app, const MetaPath& path, kv::LineList* list) {
  if (!list) return 0;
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
  for (std::string_view name : names) list.setValue(name, AllTrim(textOf(call(object, name))));
}

bool release(Variant& handle) {
  const bool linked = !handle.isEmpty();
  handle = Variant();
  return linked;
}

// An answer of false refuses the log-in; an answer that does not convert raises.
bool refused(const Variant& answer) {
  return !answer.toBool();
}

}  // namespace

std::span<const std::string_view> OneCPropertyNames() {
  return kProperties;
}

// ---- connections and objects

Variant ConnectTo_1Cv7(std::string_view Name_1C_ole, std::string_view InitLine,
                       std::string_view EmptyString) {
  std::string progId = AllTrim(Name_1C_ole);
  if (progId.empty()) progId = "V77.Application";
  const std::string initLine = AllTrim(InitLine);
  const std::string emptyString = AllTrim(EmptyString);
  if (engine::OleFailed(engine::LookupClass(progId)))
    engine::raise(engine::msg::kInvalidClassString);
  Variant app;
  const engine::OleStatus s = engine::GetActiveObject(progId, app);
  if (s == engine::kOleOk) return app;  // a running instance is shared as it is
  if (s != engine::kOleNotRunning) engine::RaiseOleError(s, progId);
  app = engine::CreateOleObject(progId);
  Variant args[] = {call(app, "RMTrade"), oleText(initLine), oleText(emptyString)};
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
  if (caption.empty()) caption = kDefaultCaption;
  const std::uint32_t window = SYS_Get_hWND_Window(caption);
  if (window != 0) SYS_ShowWindow(window, kShowCommand);
  return window;
}

Variant CreateObject_1Cv7(const OneCHandle& handle1C, std::string_view NameObj) {
  if (handle1C.isEmpty()) return Variant();
  Variant args[] = {oleText(NameObj)};
  return call(handle1C, "CreateObject", args, 0b1);
}

namespace {

// A new instance connected with InitLine (by reference); empty when the caller keeps the
// refusal and Connect answers false.
Variant connect8(std::string_view name, std::string_view fallback, std::string_view initLine,
                 bool keepRefused) {
  std::string progId = Trim(name);
  if (progId.empty()) progId = fallback;
  const std::string init = Trim(initLine);
  Variant object = engine::CreateOleObject(progId);
  if (object.isEmpty()) return object;
  Variant args[] = {oleText(init)};
  const Variant answer = call(object, "Connect", args, 0b1);
  if (!keepRefused && refused(answer)) return Variant();
  return object;
}

}  // namespace

Variant ConnectTo_1Cv8(std::string_view Name_1C_ole, std::string_view InitLine, bool Visible) {
  Variant app = connect8(Name_1C_ole, "V8.Application", InitLine, false);
  if (app.isEmpty()) return app;
  Variant args[] = {Variant(Visible)};
  engine::CallMember(app, "Visible", engine::kDispatchPropertyPut, args, 0, false);
  return app;
}

Variant ConnectTo_1Cv8_COM(std::string_view Name_1C_ole, std::string_view InitLine) {
  // The connection that Connect answers is released at once; the connector is the result.
  return connect8(Name_1C_ole, "v8.COMConnector", InitLine, true);
}

// ---- metadata

int GetProperty_1Cv7(const OneCHandle& handle1C, kv::LineList* ListProp, bool YesUpCaseNameProp) {
  if (!ListProp) return 0;
  ListProp->clear();
  if (handle1C.isEmpty()) return 0;
  for (std::string_view name : kProperties) {
    std::string line(name);
    line += '=';
    if (YesUpCaseNameProp) line = UpCaseCyrLatStr(line);
    const Variant value = call(call(handle1C, kMetadata), name);
    line += name == kDirectDelete ? std::to_string(value.toInt()) : AllTrim(textOf(value));
    ListProp->add(std::move(line));
  }
  return ListProp->count();
}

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
  const auto common = static_cast<std::uint32_t>(Get_CountAttrCommonOfDocs_1Cv7(handle1C));
  const auto table = static_cast<std::uint32_t>(Get_CountAttrTableOfDoc_1Cv7(handle1C, idDoc));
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
  kv::LineList part;
  const auto append = [&] {
    for (const std::string& line : part.lines()) List->add(line);
  };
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
  const std::string balance = cp1251::upper(kBalance);
  const std::string turnover = cp1251::upper(kTurnover);
  const std::int64_t n = countOf(handle1C, kRegisters, {});
  for (std::int64_t i = 1; i <= n; ++i) {
    const Variant reg = elementOf(handle1C, kRegister, Variant(static_cast<std::int32_t>(i)));
    const std::string kindText = cp1251::upper(Trim(textOf(call(reg, kRegisterKind))));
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
  if (id.empty() || handle1C.isEmpty()) return 0;
  if (!chosen(elementOf(handle1C, kCatalogue, oleText(id)))) return 0;
  const Variant catalogue = elementOf(handle1C, kCatalogue, oleText(id));
  describe(catalogue, kCatalogueInfo, *List);
  const Variant owner = call(catalogue, kOwner);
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
  if (!chosen(elementOf(handle1C, kCatalogue, oleText(catalogueId)))) return 0;
  const auto attribute = [&] {
    Variant args[] = {oleText(attrId)};
    return call(elementOf(handle1C, kCatalogue, oleText(catalogueId)), kAttribute, args);
  };
  if (!chosen(attribute())) return 0;
  describe(attribute(), kAttributeInfo, *List);
  return List->count();
}

}  // namespace kv::lib
