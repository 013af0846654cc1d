/*
 * Serves a connection object over one workbook file. Open parses the connection text and loads the
 * workbook into memory. Execute parses one insert statement, appendRow writes it below the sheet's
 * used range, and the connection is marked dirty. Close saves the workbook only when dirty and
 * drops it, and the destructor saves rows that were never closed. Calls go Open, then Execute any
 * number of times, then Close: opening an open connection, or executing or closing a closed one,
 * faults.
 */
#include "library/servers/jet_server.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "library/base/user_messages.h"
#include "library/servers/jet_text.h"
#include "library/servers/server_object.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/sheets/files.h"

namespace kv::lib::servers {

using namespace cp1251::literals;

// Every lookup and check faults before the first setValue, so a refused insert leaves the sheet as
// it was.
void appendRow(sheets::Workbook& book, const JetInsert& insert) {
  sheets::Sheet* sheet = book.findSheet(cp1251::toUtf8(insert.sheet));
  if (!sheet) fault("no sheet of that name");
  const sheets::Range used = sheet->usedRange();
  if (used.empty()) fault("the sheet has no row of column names");
  // The columns named in the first used row, as the script would write their names.
  auto headerOf = [&](int col) {
    const sheets::Value v = sheet->value(used.firstRow, col);
    if (v.kind == sheets::Value::Kind::Text) return cp1251::fromUtf8(v.text);
    if (v.kind == sheets::Value::Kind::Number) return engine::varToStr(Variant(v.number));
    return std::string();
  };
  std::vector<int> target;
  if (insert.columns.empty()) {
    // Without a column list the values fill the used columns from the left: with used columns 2 to
    // 4, three values land in 2, 3 and 4, and four values fault. With a list, parseInsert has
    // already made names and values as many.
    if (static_cast<int>(insert.values.size()) > used.lastCol - used.firstCol + 1)
      fault("more values than columns");
    for (std::size_t i = 0; i < insert.values.size(); ++i)
      target.push_back(used.firstCol + static_cast<int>(i));
  } else {
    for (const std::string& name : insert.columns) {
      int found = 0;
      // The loop stops at the first match, so of two headers with the same text the leftmost wins;
      // 0 stands for not found.
      for (int c = used.firstCol; c <= used.lastCol && !found; ++c)
        if (cp1251::sameText(headerOf(c), name)) found = c;
      if (!found) fault("no column of that name");
      target.push_back(found);
    }
  }
  // The new row follows the last used row of any column, even when that column is not one of those
  // being filled.
  const int row = used.lastRow + 1;
  if (row > sheets::kMaxRows) fault("the sheet is full");
  for (std::size_t i = 0; i < insert.values.size(); ++i) {
    const JetLiteral& v = insert.values[i];
    switch (v.kind) {
      case LiteralKind::Number:
        sheet->setValue(row, target[i], sheets::Value::ofNumber(v.number));
        break;
      case LiteralKind::Text:
        sheet->setValue(row, target[i], sheets::Value::ofText(cp1251::toUtf8(v.text)));
        break;
      // NULL leaves the cell as it was and writes nothing.
      case LiteralKind::Null:
        break;
    }
  }
}

namespace {

class AdoConnection : public TableObject<AdoConnection> {
 public:
  ~AdoConnection() override {
    if (!open_ || !dirty_) return;
    // The script let the last handle go without closing: its rows are saved now.
    if (const sheets::Status st = sheets::saveWorkbook(book_, path_, pumpWhileConverting); !st)
      showUserMessage(cp1251::fromUtf8(st.message()), MessageIcon::Error);
  }
  static std::span<const Member<AdoConnection>> members();

  void open(std::string_view text) {
    if (open_) fault("the connection is already open");
    std::string why;
    auto parsed = parseConnectionText(text, why);
    if (!parsed) fault(why);
    const std::string path = osPath(parsed->dataSource);
    sheets::Workbook book;
    // The workbook is loaded into a local first, so a failed load leaves the members unchanged.
    if (const sheets::Status st = sheets::loadWorkbook(path, book, {}, pumpWhileConverting); !st)
      fileFault(st);
    book_ = std::move(book);
    path_ = path;
    connection_ = std::string(text);
    open_ = true;
    dirty_ = false;
  }
  void execute(const Args& a) {
    if (!open_) fault("the connection is closed");
    std::string why;
    auto insert = parseInsert(a.text(0), why);
    if (!insert) fault(why);
    appendRow(book_, *insert);
    // Set only after appendRow returns, so a refused statement does not force a save.
    dirty_ = true;
    // Reports one affected row through the second argument.
    a.setByRef(1, 1);
  }
  void close() {
    if (!open_) fault("the connection is closed");
    // A clean connection is not written back, so opening and closing without inserts leaves the
    // file untouched.
    if (dirty_) {
      if (const sheets::Status st = sheets::saveWorkbook(book_, path_, pumpWhileConverting); !st)
        fileFault(st);
    }
    // Open and dirty are cleared only after the save line, which a failed save never gets past.
    open_ = false;
    dirty_ = false;
    book_ = sheets::Workbook();
  }

  bool open_ = false;
  bool dirty_ = false;
  sheets::Workbook book_;
  std::string path_;
  std::string connection_;
};

using A = const Args&;

std::span<const Member<AdoConnection>> AdoConnection::members() {
  static const Member<AdoConnection> table[] = {
      {"Open",
       [](AdoConnection& c, A a, Variant* out) {
         a.atMost(4);
         // With no argument, Open reuses the text last set through ConnectionString or used by an
         // earlier Open.
         if (!a.given(0) && c.connection_.empty())
           fault("no connection text", engine::kOleBadParamCount);
         c.open(a.given(0) ? a.text(0) : c.connection_);
         answer(out, Variant());
       }},
      {"Execute",
       [](AdoConnection& c, A a, Variant* out) {
         a.atMost(3);
         if (!a.given(0)) fault("no statement", engine::kOleBadParamCount);
         c.execute(a);
         answer(out, Variant());
       }},
      {"Close",
       [](AdoConnection& c, A a, Variant* out) {
         a.exactly(0);
         c.close();
         answer(out, Variant());
       }},
      {"State", [](AdoConnection& c, A, Variant* out) { answer(out, c.open_ ? 1 : 0); }},
      {"ConnectionString",
       [](AdoConnection& c, A, Variant* out) { answer(out, Variant::fromOleStr(c.connection_)); },
       [](AdoConnection& c, A, const Variant& v) {
         // The text cannot be changed under an open connection, so Open and the value read back
         // always match.
         if (c.open_) fault("the connection is open");
         c.connection_ = engine::varToStr(v);
       }},
      {"Provider",
       [](AdoConnection&, A, Variant* out) {
         answer(out, Variant::fromOleStr("Microsoft.Jet.OLEDB.4.0"));
       }},
  };
  return table;
}

}  // namespace

engine::DispatchPtr makeAdoConnection() {
  return engine::DispatchPtr(engine::makeIntrusive<AdoConnection>());
}

}  // namespace kv::lib::servers
