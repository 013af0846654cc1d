// INI files: a CP1251 reader and writer with the behaviour of the platform's profile files,
// and the helpers that carry every setting of the application. Sections and keys compare
// case-blind (Latin and Cyrillic); a value is the text after the first '=' with the blanks
// around it and around the key dropped, one pair of enclosing quotes removed on reading;
// the first of duplicate keys wins on reading and a write replaces it; lines keep their
// order, text and line ends otherwise (CR, LF or CR LF read; a line the writer adds ends
// with CR LF).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::lib {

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

 private:
  // The end of a line the writer adds.
  static constexpr std::string_view kNewLineEnd = "\r\n";
  void insertLine(std::size_t index, std::string line);

  std::vector<std::string> lines_;
  std::vector<std::string> ends_;  // the end each line was read with ('' after a last line)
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
