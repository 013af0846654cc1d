// Query results carried out of the database: a grid of texts (the script's two-dimensional
// array), SDF text (one quoted, comma-separated line per record) and a PHP page that shows the
// same query live from a MySQL server as an HTML table.
//
//   std::optional<ResultGrid> g = DB_SQL_Open_to_Variant("", sqlId, "ID");  // names row first
//   int lines = DB_SQL_Open_to_SDF("", sqlId, resultId);
//   int pageLines = DB_SQL_Open_to_PHP("", sqlId, paramsId, displayId, pageId);
//
// Lists are the script's, named by id: after each record the application's events run
// (pumpMessages), and every list is looked up again afterwards, so one freed meanwhile ends
// the routine with its neutral result. Records are read as they are fetched, never kept
// twice. Errors of the databases are db::DbError and pass on after the temporary query is
// cleared; result lists keep the lines written so far. Texts are CP1251.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/strings/lists.h"
#include "platform/line_list.h"

namespace kv::lib {

// The cells of a result, row by row: row 0 the field names, then one row per record, each
// value blank-trimmed (NULL as '').
struct ResultGrid {
  int rows = 0;
  int cols = 0;
  std::deque<std::string> cells;  // rows * cols (a deque: growing moves no text)
  const std::string& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) +
                 static_cast<std::size_t>(col)];
  }
};

// nullopt (the script's Unassigned) for a nil or empty SQLtext, or when SQLtext is freed
// while the records are read. sFN_none_Load: field names left out, comma-separated, whole
// names, blank-trimmed, any case. The text runs as it stands (no check of its first word).
std::optional<ResultGrid> DB_SQL_Open_to_Variant(const std::string& an, ListId SQLtext,
                                                 const std::string& sFN_none_Load);

// ListSDFres emptied, then the names line and one line per record (values not trimmed).
// SQLtext loses its blank lines; its first line must begin with "SELECT" (any case) at its
// first character. The line count, 0 when nothing ran.
int DB_SQL_Open_to_SDF(const std::string& an, ListId SQLtext, ListId ListSDFres);

// ListPHPres emptied, then the page. SQLtext as for SDF; the query runs here only to learn
// its field names. ListDisplayFields (NAME=label lines) loses its blank lines. A field whose
// name is no PHP name is a LibraryError naming it. The line count, 0 when nothing ran.
int DB_SQL_Open_to_PHP(const std::string& an, ListId SQLtext, ListId ListPARAM,
                       ListId ListDisplayFields, ListId ListPHPres);

// ---- The page without the database (the fuzz target and the tests drive these).

// The page's settings, as the option list gives them or their defaults.
struct PhpPageSettings {
  std::string title, head, hostName, userName, password, dbName;
  bool connect = true;
};
// The defaults that are settings of the program: the host "localhost" and the password of
// PHP_Password in [DB] of the settings file ("TocLur" when absent).
struct PhpPageDefaults {
  std::string hostName = "localhost";
  std::string password = "TocLur";
};
PhpPageDefaults phpPageDefaults(const std::string& settingsFile);
// The settings file the routine reads: "Kvoran.ini" in ProgramDir.
std::string phpSettingsFile();
// ListPARAM read by name without regard to case, values blank-trimmed; a missing key or an
// empty value takes the default. Nil: every default.
PhpPageSettings readPhpPageSettings(const LineList* ListPARAM, const PhpPageDefaults& defaults);

// The display list normalised: a line without a name is dropped; every other line becomes
// NAME=label (the name upper-cased, the label blank-trimmed, the name when empty).
void normaliseDisplayList(LineList& display);

// A PHP name: letters, digits, '_' and bytes 128-255, not beginning with a digit.
bool isPhpName(std::string_view name);
// Text for inside a PHP double-quoted string ('\', '"', '$' get a backslash), and for plain
// HTML (&, <, >).
std::string escapePhpString(std::string_view text);
std::string escapeHtml(std::string_view text);

// Appends the page: fields are the query's upper-cased field names (each a PHP name),
// display the normalised NAME=label lines, sqlLines the statement's lines.
void writePhpPage(const PhpPageSettings& settings, const std::vector<std::string>& fields,
                  const LineList& display, const LineList& sqlLines, LineList& page);

}  // namespace kv::lib
