#include "library/db/db_results.h"

#include <array>
#include <memory>
#include <utility>

#include "library/base/lib_error.h"
#include "library/base/message_pump.h"
#include "library/db/db_helpers.h"
#include "library/files/ini_file.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"
#include "platform/cp1251_text.h"
#include "platform/db/dataset.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kv::lib {

using namespace kv::cp1251::literals;

namespace {

// The temporary query of one call, cleared on every path.
struct TemporaryQuery {
  std::unique_ptr<db::Query> q;
  TemporaryQuery(const std::string& an, const LineList& sql) : q(newTemporaryQuery(AllTrim(an))) {
    q->SQL.assignLines(sql.lines());
  }
  ~TemporaryQuery() { closeAndClear(*q); }
  TemporaryQuery(const TemporaryQuery&) = delete;
  TemporaryQuery& operator=(const TemporaryQuery&) = delete;
};

// Every list a routine was given is still alive (a key handler run by the pump may free one).
bool allAlive(std::initializer_list<ListId> ids) {
  for (ListId id : ids)
    if (id != 0 && !listOf(id)) return false;
  return true;
}

// Steps 1 and 2 of the SDF and PHP routines: the result list emptied, SQLtext without blank
// lines beginning with "SELECT". nullptr when the routine ends with 0.
LineList* prepareSelect(ListId SQLtext, ListId result) {
  LineList* res = listOf(result);
  if (!res) return nullptr;
  res->clear();
  LineList* sql = listOf(SQLtext);
  if (!sql || List_DeleteEmptyLines(SQLtext) == 0) return nullptr;
  if (UpCaseCyrLatStr(sql->at(0)).rfind("SELECT", 0) != 0) return nullptr;
  return sql;
}

// The names left out of the array: whole names, blank-trimmed, upper-cased.
std::vector<std::string> excludedNames(std::string_view list) {
  std::vector<std::string> names;
  for (std::string_view rest = list;;) {
    const std::size_t comma = rest.find(',');
    if (std::string name = UpCaseCyrLatStr(AllTrim(rest.substr(0, comma))); !name.empty())
      names.push_back(std::move(name));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

std::string_view valueOf(const db::Value& v) {
  return v ? std::string_view(*v) : std::string_view();
}

}  // namespace

// ---- the array

std::optional<ResultGrid> DB_SQL_Open_to_Variant(const std::string& an, ListId SQLtext,
                                                 const std::string& sFN_none_Load) {
  const LineList* sql = listOf(SQLtext);
  if (!sql || sql->empty()) return std::nullopt;
  const std::vector<std::string> excluded = excludedNames(sFN_none_Load);
  TemporaryQuery tq(an, *sql);
  ResultGrid grid;
  std::vector<std::size_t> shown;  // the result columns in the array, in field order
  bool started = false, freed = false;
  const auto start = [&](const std::vector<db::Column>& columns) {
    started = true;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string upper = UpCaseCyrLatStr(columns[i].name);
      bool skip = false;
      for (const std::string& e : excluded) skip = skip || e == upper;
      if (!skip) shown.push_back(i);
    }
    grid.cols = static_cast<int>(shown.size());
    for (std::size_t i : shown) grid.cells.push_back(columns[i].name);
    grid.rows = 1;
  };
  const std::vector<db::Column> columns =
      tq.q->stream([&](const std::vector<db::Column>& cols, db::Row& row) {
        if (!started) start(cols);
        for (std::size_t i : shown) {
          // The value moves out of the row, trimmed in place.
          std::string& v = grid.cells.emplace_back();
          if (row[i]) {
            v = std::move(*row[i]);
            AllTrimVar(v);
          }
        }
        ++grid.rows;
        pumpMessages();
        if (allAlive({SQLtext})) return true;
        freed = true;
        return false;
      });
  if (freed) return std::nullopt;
  if (!started) start(columns);
  return grid;
}

// ---- SDF text

namespace {

// SDF has no quoting for line ends: each line break inside a value (CR LF, CR or LF) becomes
// one blank, so that a record stays one line.
void joinLines(std::string& v) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r' || v[i] == '\n') {
      if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') ++i;
      v[out++] = ' ';
    } else {
      v[out++] = v[i];
    }
  }
  v.resize(out);
}

}  // namespace

int DB_SQL_Open_to_SDF(const std::string& an, ListId SQLtext, ListId ListSDFres) {
  const LineList* sql = prepareSelect(SQLtext, ListSDFres);
  if (!sql) return 0;
  TemporaryQuery tq(an, *sql);
  const TSetOfChars none;
  std::vector<std::string_view> values;
  std::string line;
  std::vector<std::string> names;
  bool started = false, freed = false;
  const auto addNames = [&](const std::vector<db::Column>& columns) {
    started = true;
    values.clear();
    for (const db::Column& c : columns) joinLines(names.emplace_back(c.name));
    for (const std::string& name : names) values.push_back(name);
    line.clear();
    appendSdfLine(none, values, line);
    listOf(ListSDFres)->add(line);
  };
  const std::vector<db::Column> columns =
      tq.q->stream([&](const std::vector<db::Column>& cols, db::Row& row) {
        if (!started) addNames(cols);
        values.clear();
        for (db::Value& v : row) {
          if (v && v->find_first_of("\r\n") != std::string::npos) joinLines(*v);
          values.push_back(valueOf(v));
        }
        line.clear();
        appendSdfLine(none, values, line);
        listOf(ListSDFres)->add(line);
        pumpMessages();
        if (allAlive({SQLtext, ListSDFres})) return true;
        freed = true;
        return false;
      });
  if (freed) return 0;
  if (!started) addNames(columns);
  return listOf(ListSDFres)->count();
}

// ---- the PHP page

bool isPhpName(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 128;
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

std::string escapePhpString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"' || c == '$') out += '\\';
    out += c;
  }
  return out;
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

constexpr std::string_view kDefaultTitle = "Заголовок страницы"_cp1251;
constexpr std::string_view kDefaultHead = "Здесь должен быть заголовок таблицы"_cp1251;

// The name before the first '=' and the rest; no '=': an empty name.
std::pair<std::string_view, std::string_view> splitNameValue(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  return {line.substr(0, eq), line.substr(eq + 1)};
}

// The value of the first line whose name equals name without regard to case; nullopt when
// none.
std::optional<std::string_view> valueOfName(const LineList& list, std::string_view name) {
  const std::string upper = UpCaseCyrLatStr(name);
  for (const std::string& line : list.lines()) {
    const auto [n, v] = splitNameValue(line);
    if (line.find('=') != std::string::npos && UpCaseCyrLatStr(n) == upper) return v;
  }
  return std::nullopt;
}

// Which lines of the page a row stands for.
enum class Each { Always, Connect, EachColumn, EachField, EachSqlLine };
// What a row's '\x01' marks stand for. ORDER: Title to DbName follow None; the values of
// writePhpPage follow them.
enum class Slot {
  None,
  Title,
  Head,
  HostName,
  UserName,
  Password,
  DbName,
  HeadCell,
  DataCell,
  Name,
  SqlLine
};

struct PageRow {
  Each each;
  int indent;
  Slot slot;
  std::string_view text;  // '\x01' where the value goes
};

// The page, one row per line kind, in page order.
constexpr PageRow kPage[] = {
#include "library/db/php_page_rows.inc"
};
static_assert(std::size(kPage) == 167);

std::string fill(const PageRow& row, std::string_view value) {
  std::string line(static_cast<std::size_t>(row.indent), ' ');
  for (char c : row.text) {
    if (c == '\x01')
      line += value;
    else
      line += c;
  }
  return line;
}

}  // namespace

PhpPageDefaults phpPageDefaults(const std::string& settingsFile) {
  PhpPageDefaults d;
  d.password = GetFromINI_StringParamDef(settingsFile, "DB", "PHP_Password", d.password, false);
  return d;
}

std::string phpSettingsFile() {
  return kv::programDir() + "Kvoran.ini";
}

PhpPageSettings readPhpPageSettings(const LineList* ListPARAM, const PhpPageDefaults& defaults) {
  const auto get = [&](std::string_view key, std::string_view def) {
    if (ListPARAM)
      if (const auto v = valueOfName(*ListPARAM, key))
        if (std::string value = AllTrim(*v); !value.empty()) return value;
    return std::string(def);
  };
  PhpPageSettings s;
  s.title = get("TITLE", kDefaultTitle);
  s.head = get("HEAD", kDefaultHead);
  s.hostName = get("HOSTNAME", defaults.hostName);
  s.userName = get("USERNAME", "root");
  s.password = get("PASSWORD", defaults.password);
  s.dbName = get("DBNAME", "???");
  s.connect = kvStrToInt(get("YESCONNECT_TO_MYSQL", "1"), 1) > 0;
  return s;
}

void normaliseDisplayList(LineList& display) {
  for (int i = 0; i < display.count();) {
    const std::string name = AllTrim(splitNameValue(display[i]).first);
    if (name.empty()) {
      display.remove(i);
      continue;
    }
    // The label of the trimmed name: a name written with blanks before '=' finds none.
    std::string label = AllTrim(valueOfName(display, name).value_or(std::string_view()));
    const std::string upper = UpCaseCyrLatStr(name);
    display.set(i, upper + "=" + (label.empty() ? upper : label));
    ++i;
  }
}

void writePhpPage(const PhpPageSettings& settings, const std::vector<std::string>& fields,
                  const LineList& display, const LineList& sqlLines, LineList& page) {
  // HEAD and the labels are printed into the HTML by PHP strings: markup-free, then escaped
  // for the string.
  const std::array<std::string, 6> values = {
      escapeHtml(settings.title),         escapePhpString(escapeHtml(settings.head)),
      escapePhpString(settings.hostName), escapePhpString(settings.userName),
      escapePhpString(settings.password), escapePhpString(settings.dbName)};
  const auto setting = [&](Slot s) -> std::string_view {
    return s == Slot::None ? std::string_view() : values[static_cast<std::size_t>(s) - 1];
  };
  const auto isField = [&](std::string_view name) {
    const std::string upper = UpCaseCyrLatStr(name);
    for (const std::string& f : fields)
      if (f == upper) return true;
    return false;
  };
  for (const PageRow& row : kPage) {
    switch (row.each) {
      case Each::Connect:
        if (!settings.connect) break;
        [[fallthrough]];
      case Each::Always:
        page.add(fill(row, setting(row.slot)));
        break;
      case Each::EachColumn:
        for (const std::string& line : display.lines()) {
          const auto [name, label] = splitNameValue(line);
          if (row.slot == Slot::HeadCell)
            page.add(fill(row, escapePhpString(escapeHtml(label))));
          else
            page.add(fill(row, isField(name) ? "$_" + UpCaseCyrLatStr(name) : "&nbsp;"));
        }
        break;
      case Each::EachField:
        for (const std::string& name : fields) page.add(fill(row, name));
        break;
      case Each::EachSqlLine:
        for (const std::string& line : sqlLines.lines()) page.add(fill(row, escapePhpString(line)));
        break;
    }
  }
}

int DB_SQL_Open_to_PHP(const std::string& an, ListId SQLtext, ListId ListPARAM,
                       ListId ListDisplayFields, ListId ListPHPres) {
  const LineList* sql = prepareSelect(SQLtext, ListPHPres);
  if (!sql) return 0;
  // The query runs only to give the names of its fields.
  std::vector<db::Column> columns;
  {
    TemporaryQuery tq(an, *sql);
    columns = tq.q->stream([](const std::vector<db::Column>&, db::Row&) { return false; });
  }
  std::vector<std::string> fields;
  for (const db::Column& c : columns) {
    if (!isPhpName(c.name))
      throw LibraryError("DB_SQL_Open_to_PHP: the field name '" + c.name +
                         "' is not a PHP name; give the column an alias");
    fields.push_back(UpCaseCyrLatStr(c.name));
  }
  LineList display;
  if (listOf(ListDisplayFields)) {
    List_DeleteEmptyLines(ListDisplayFields);
    display.assignLines(listOf(ListDisplayFields)->lines());
  }
  if (display.empty())
    for (const db::Column& c : columns) display.add(UpCaseCyrLatStr(c.name) + "=" + c.name);
  normaliseDisplayList(display);
  const PhpPageSettings settings =
      readPhpPageSettings(listOf(ListPARAM), phpPageDefaults(phpSettingsFile()));
  LineList* page = listOf(ListPHPres);
  const LineList* sqlNow = listOf(SQLtext);
  if (!page || !sqlNow) return 0;
  writePhpPage(settings, fields, display, *sqlNow, *page);
  return page->count();
}

}  // namespace kv::lib
