/*
 * Loads and saves workbooks, choosing the route by the file name. On load, an ".xls" is copied
 * into a scratch folder and turned into XLSX by officeConvert before readXlsx parses it. On save,
 * writeXlsx writes into scratch, and an ".xls" target is converted from that file; the result is
 * then written over the target. readFileChecked checks each read for type and size first. sameFile
 * stops a save over the source file when the workbook dropped parts of it.
 */
#include "platform/sheets/files.h"

#include <sys/stat.h>

#include "platform/file_io.h"
#include "platform/sheets/office_convert.h"
#include "platform/sheets/text_utf8.h"

namespace kv::sheets {

namespace {

// True only when both paths exist and name the same file by device and inode, so hard links and
// other spellings of one file match. An empty path or a failed stat gives false, so a new target
// never counts as the source.
bool sameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The size from stat is checked before reading, so an oversized file is refused without being
// read; maxBytes is also passed on to readWholeFile.
Status readFileChecked(const std::string& path, std::string& bytes, std::uint64_t maxBytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return Status::fail(Fault::Io, "the file " + path + " does not exist");
  if (!S_ISREG(st.st_mode)) return Status::fail(Fault::Io, path + " is not a file");
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    return Status::fail(Fault::Limits, "the file " + path + " is too large");
  if (!readWholeFile(path, bytes, maxBytes)) return Status::fail(Fault::Io, "cannot read " + path);
  return {};
}

}  // namespace

bool isXlsName(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Needs at least one character before ".xls": "a.XLS" matches, ".xls" alone does not. OR-ing
  // with 0x20 folds the ASCII capitals to lower case.
  return file.size() > 4 && file[file.size() - 4] == '.' && (file[file.size() - 3] | 0x20) == 'x' &&
         (file[file.size() - 2] | 0x20) == 'l' && (file[file.size() - 1] | 0x20) == 's';
}

Status loadWorkbook(const std::string& path, Workbook& out, const ReadLimits& limits,
                    const ConvertPump& pump) {
  // Four times the part limit: with the default 512 MiB per part, a file may be up to 2 GiB.
  const std::uint64_t maxFile = limits.maxPartBytes * 4;
  std::string bytes;
  if (Status s = readFileChecked(path, bytes, maxFile); !s) return s;
  if (isXlsName(path)) {
    // The scratch folder and the converted file are removed when this block ends, after the
    // converted bytes have replaced the original ones under the same size cap.
    ScratchDir scratch;
    if (!scratch.ok()) return Status::fail(Fault::Io, "cannot make a temporary folder");
    const std::string input = scratch.path() + "/book.xls";
    if (!writeFileBytes(input, bytes))
      return Status::fail(Fault::Io, "cannot write a temporary file");
    std::string converted;
    if (Status s =
            officeConvert(scratch, input, "xlsx:Calc MS Excel 2007 XML", "xlsx", converted, pump);
        !s)
      return Status::fail(s.fault(), path + ": " + s.message());
    if (Status s = readFileChecked(converted, bytes, maxFile); !s) return s;
  }
  // Parsed into a local workbook and moved into out only on success, so out stays unchanged on any
  // failure.
  Workbook book;
  if (Status s = readXlsx(bytes, book, limits); !s)
    return Status::fail(s.fault(), path + ": " + s.message());
  std::vector<std::string> dropped = book.droppedParts();
  book.setSource(path, std::move(dropped));
  out = std::move(book);
  return {};
}

Status saveWorkbook(const Workbook& book, const std::string& path, const ConvertPump& pump) {
  if (path.empty()) return Status::fail(Fault::Argument, "no file name");
  // Refused only when parts were dropped and the target is the source file itself; a save to
  // another path, or of a complete workbook, goes on.
  if (!book.droppedParts().empty() && sameFile(path, book.sourcePath())) {
    std::string parts;
    for (const auto& p : book.droppedParts()) parts += (parts.empty() ? "" : ", ") + p;
    return Status::fail(Fault::KeptParts, path + " holds parts that saving would lose (" + parts +
                                              "); save the workbook under another name");
  }
  ScratchDir scratch;
  if (!scratch.ok()) return Status::fail(Fault::Io, "cannot make a temporary folder");
  std::string written = scratch.path() + "/book.xlsx";
  if (Status s = writeXlsx(book, written); !s) return s;
  if (isXlsName(path)) {
    std::string converted;
    if (Status s = officeConvert(scratch, written, "xls:MS Excel 97", "xls", converted, pump); !s)
      return Status::fail(s.fault(), path + ": " + s.message());
    written = converted;
  }
  std::string bytes;
  // The result is read back here because scratch, with the file written in it, is removed when the
  // function returns; the cap is 2^34 bytes (16 GiB).
  if (!readWholeFile(written, bytes, std::uint64_t{1} << 34))
    return Status::fail(Fault::Io, "cannot read back " + written);
  if (!writeFileAtomic(path, bytes)) return Status::fail(Fault::Io, "cannot write " + path);
  return {};
}

}  // namespace kv::sheets
