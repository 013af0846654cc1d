// INI files: a CP1251 reader and writer with the behaviour of the platform's profile files,
// and the helpers that carry every setting of the application. Sections and keys compare
// case-blind (Latin and Cyrillic); a value is the text after the first '=' with the blanks
// around it and around the key dropped, one pair of enclosing quotes removed on reading;
// the first of duplicate keys wins on reading and a write replaces it; lines keep their
// order, text and line ends otherwise (CR, LF or CR LF read; a line the writer adds ends
// with CR LF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv::lib {

// The index of an IniFile's lines: every section by its folded name (its first header, and
// the line after the last non-empty line of its first part, where a new key goes), and the
// first entry of every key in an open-addressed table of its section and the hash of its
// folded name (the line itself holds the name).
struct IniIndex {
  struct Section {
    std::size_t header = 0;
    std::size_t firstEnd = 0;
  };
  struct Entry {
    std::uint64_t hash = 0;
    std::uint32_t line = 0;  // the line's number plus one; 0 in a free slot
    std::uint32_t section = 0;
  };
  std::unordered_map<std::string, std::uint32_t> sectionIds;  // folded name -> id
  std::vector<Section> sections;                              // by id
  std::vector<Entry> entries;  // a power of two slots, at most half of them used
  std::size_t used = 0;
};

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::string_view text) { setText(text); }

  // Reads the file at a CP1251 path; a missing or unreadable file (or one that is not an
  // ordinary file) gives an empty document and false.
  bool load(const std::string& path);
  // Writes atomically when writable by ThisDiskIsWritable; false (file untouched) otherwise.
  bool save(const std::string& path) const;

  void setText(std::string_view text);
  std::string text() const;

  std::optional<std::string> read(std::string_view section, std::string_view key) const;
  // False, changing nothing, for a section or key that could not be read back as written
  // (empty, a line end inside, ']' in a section, '=' in a key) or a value with a line end.
  bool write(std::string_view section, std::string_view key, std::string_view value);
  std::vector<std::string> sections() const;
  // The distinct keys of a section (every section of that name), in file order, spelled as
  // first written.
  std::vector<std::string> keys(std::string_view section) const;
  // Counts the writes that changed a line or added one (a value written again as it stood
  // changes nothing).
  std::size_t changes() const { return changes_; }

 private:
  // The end of a line the writer adds.
  static constexpr std::string_view kNewLineEnd = "\r\n";
  // Where the lookups find their lines once a text has been asked more than a few times
  // (see IniIndex). Built by the kWalkedLookups-th lookup, kept up to date by write, dropped
  // by setText.
  using Index = IniIndex;
  static constexpr int kWalkedLookups = 32;
  static constexpr std::size_t kMaxIndexedLines = 0x7FFFFFFF;
  // The slot of the key's entry, or the free slot where it would go.
  std::size_t slotOf(std::uint32_t section, std::string_view key, std::uint64_t hash) const;
  std::optional<std::size_t> findEntry(std::uint32_t section, std::string_view key) const;
  void addEntry(std::uint32_t section, std::string_view key, std::size_t line);
  const Index* index() const;
  bool writeIndexed(std::string_view section, std::string_view key, std::string_view value);
  void insertLine(std::size_t index, std::string line);
  void replaceLine(std::string& line, std::string text);

  std::vector<std::string> lines_;
  enum class LineEnd : unsigned char { None, CrLf, Lf, Cr };
  static std::string_view endText(LineEnd end);
  std::vector<LineEnd> ends_;  // the end each line was read with (None after a last line)
  mutable std::optional<Index> index_;
  mutable int lookups_ = 0;
  std::size_t changes_ = 0;
};

// Several guarded writes to one file made as one: the file is read once and written once,
// atomically, under the lock every helper here takes, so a close that saves many settings
// neither re-reads a large file per key nor interleaves with another process's writes.
// The texts are trimmed as PutToINI_StringParam trims them.
class IniWrites {
 public:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  void putString(std::string_view NameTop, std::string_view NameParam, std::string_view S);
  void putInteger(std::string_view NameTop, std::string_view NameParam, int Value);
  void putBoolean(std::string_view NameTop, std::string_view NameParam, bool Value);
  // Writes them all when ThisDiskIsWritable(NameINI); entries that cannot be written (see
  // IniFile::write) are skipped. The list stays, so it may be committed again. A write that
  // was due and failed (a full disk, a lock that cannot be taken) is told on standard error
  // and its text returned; '' otherwise.
  std::string commit(const std::string& NameINI) const;

 private:
  std::vector<Entry> entries_;
};

// Many reads of one file made as one: the file is read once, under the shared lock, and each
// value is taken from that reading as the GetFromINI helpers take it. The start reads twenty
// settings: once, not twenty times over a file that may be large.
class IniReads {
 public:
  explicit IniReads(const std::string& NameINI);
  std::string getString(std::string_view NameTop, std::string_view NameParam,
                        const std::string& Def, bool YesTrim) const;
  int getInteger(std::string_view NameTop, std::string_view NameParam, int Def) const;
  bool getBoolean(std::string_view NameTop, std::string_view NameParam, bool Def) const;

 private:
  IniFile file_;
};

// Every helper reads or writes the file anew for its one value, under an advisory lock on the
// companion file "<name>.lock" (shared for reads, exclusive for a read-modify-write), so that
// processes writing one file lose none of each other's keys. A write the guard skips (the
// folder cannot be written) is silent. A write that was due and failed (a full disk, a file
// that cannot be read back, a lock file that is no regular file: no write is made without
// the lock) leaves the file as it was and is told on standard error as "Unable to write to
// <file>. <cause>"; the application's settings go on without it.
//
// Regular files up to kv::kMaxStateFileBytes are read; anything else reads as a missing file.
std::string GetFromINI_StringParamDef(const std::string& NameINI, const std::string& NameTop,
                                      const std::string& NameParam, const std::string& Def,
                                      bool YesTrim);
// Decimal, or hexadecimal after '$' or "0x"; Def when missing or not an integer.
int GetFromINI_IntegerParamDef(const std::string& NameINI, const std::string& NameTop,
                               const std::string& NameParam, int Def);
// The key read as an integer (default 0 or 1); any value other than 0 is true.
bool GetFromINI_BooleanParamDef(const std::string& NameINI, const std::string& NameTop,
                                const std::string& NameParam, bool Def);

// Guarded writers: write only when ThisDiskIsWritable(NameINI).
void PutToINI_StringParamW(const std::string& NameINI, const std::string& NameTop,
                           const std::string& NameParam, const std::string& S);
void PutToINI_IntegerParamW(const std::string& NameINI, const std::string& NameTop,
                            const std::string& NameParam, int Value);
void PutToINI_BooleanParamW(const std::string& NameINI, const std::string& NameTop,
                            const std::string& NameParam, bool Value);
// The guarded string writer for scripts: the text of a failed write ("Unable to write to
// <file>. <cause>"), which the script receives as a run-time error; '' when it was written or
// skipped by the guard.
std::string PutToINI_StringParamChecked(const std::string& NameINI, const std::string& NameTop,
                                        const std::string& NameParam, const std::string& S);
// Unguarded writers (all four texts trimmed of blanks and control characters).
void PutToINI_StringParam(const std::string& NameINI, const std::string& NameTop,
                          const std::string& NameParam, const std::string& S);
void PutToINI_IntegerParam(const std::string& NameINI, const std::string& NameTop,
                           const std::string& NameParam, int Value);
void PutToINI_BooleanParam(const std::string& NameINI, const std::string& NameTop,
                           const std::string& NameParam, bool Value);

}  // namespace kv::lib
