// The workbook connection's texts on arbitrary input: the connection text, the insert
// statement run against a small workbook in memory, cell addresses and typed entry. Each
// keeps its promises: an address read back from its own text is the same block, a typed
// number is finite, an insert that parses lands in one row below the used range or is
// refused with the server's fault.
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "library/servers/cell_address.h"
#include "library/servers/jet_server.h"
#include "library/servers/jet_text.h"
#include "library/servers/server_object.h"
#include "library/servers/typed_entry.h"
#include "platform/sheets/workbook.h"

namespace srv = kv::lib::servers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = kv::fuzz::AsText(data + 1, size - 1);
  std::string error;
  switch (data[0] % 4) {
    case 0: {
      auto c = srv::parseConnectionText(text, error);
      if (c && c->dataSource.empty()) std::abort();
      break;
    }
    case 1: {
      auto insert = srv::parseInsert(text, error);
      if (!insert) break;
      if (!insert->columns.empty() && insert->columns.size() != insert->values.size()) std::abort();
      kv::sheets::Workbook book;
      kv::sheets::Sheet* sheet = book.addSheet(insert->sheet.empty() ? "S" : insert->sheet);
      if (!sheet) break;  // a name the store does not allow
      sheet->setValue(1, 1, kv::sheets::Value::ofText("A"));
      sheet->setValue(1, 2, kv::sheets::Value::ofText("B"));
      try {
        srv::appendRow(book, *insert);
        const kv::sheets::Range used = sheet->usedRange();
        if (used.lastRow > 2) std::abort();
      } catch (const srv::ServerFault&) {
      }
      break;
    }
    case 2: {
      auto block = srv::parseAddress(text);
      if (!block) break;
      if (block->first.row < 1 || block->last.row > srv::kMaxRows || block->first.column < 1 ||
          block->last.column > srv::kMaxColumns || block->rows() < 1 || block->columns() < 1)
        std::abort();
      if (srv::parseAddress(srv::addressText(*block, false)) != block) std::abort();
      break;
    }
    case 3: {
      const srv::TypedEntry e = srv::enterAsTyped(text);
      if (!std::isfinite(e.number)) std::abort();
      break;
    }
  }
  return 0;
}
