// INI files: a CP1251 reader and writer with the behaviour of the platform's profile files,
// and the helpers that carry every setting of the application. Sections and keys compare
// case-blind (Latin and Cyrillic); a value is the text after the first '=' with the blanks
// around it and around the key dropped, one pair of enclosing quotes removed on reading;
// the first of duplicate keys wins on reading and a write replaces it; lines keep their
// order and text otherwise; CR LF is written, CR, LF or CR LF read.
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
  bool hasSection(std::string_view section) const;
  std::vector<std::string> sections() const;
  // The distinct keys of a section (every section of that name), in file order, spelled as
  // first written.
  std::vector<std::string> keys(std::string_view section) const;

 private:
  std::vector<std::string> lines_;
};

// Every helper reads or writes the file anew for its one value; a write that cannot be made
// is skipped silently.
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
// Unguarded writers (all four texts trimmed of blanks and control characters).
void PutToINI_StringParam(const std::string& NameINI, const std::string& NameTop,
                          const std::string& NameParam, const std::string& S);
void PutToINI_IntegerParam(const std::string& NameINI, const std::string& NameTop,
                           const std::string& NameParam, int Value);
void PutToINI_BooleanParam(const std::string& NameINI, const std::string& NameTop,
                           const std::string& NameParam, bool Value);

}  // namespace kv::lib
