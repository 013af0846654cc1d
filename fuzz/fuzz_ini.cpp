// INI files on arbitrary text: parsing, reading and writing in memory keep their promises
// (a write that succeeds reads back, the text of a document reads as the same document, a
// document that answers from its index answers as a walk over its lines does), and
// the file helpers, which lock a companion file and replace the file atomically, read and
// write what is on disk, with or without a byte order mark.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "library/files/ini_file.h"
#include "library/strings/str_basics.h"
#include "platform/file_io.h"

using kv::lib::IniFile;

namespace {

// A private directory for the process, made once.
const std::string& scratchFile() {
  static const std::string file = [] {
    // Memory-backed when the machine has it: every write syncs the file.
    std::string tmpl =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/kv_fuzz_ini_XXXXXX" : "/tmp/kv_fuzz_ini_XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl + "/f.ini";
  }();
  return file;
}

// The input split at its first three '\x01' bytes: the INI text, a section, a key, a value.
struct Parts {
  std::string_view text, section, key, value;
};

Parts split(std::string_view in) {
  Parts p;
  std::string_view* fields[] = {&p.text, &p.section, &p.key, &p.value};
  for (int i = 0; i < 3; ++i) {
    const std::size_t cut = in.find('\x01');
    *fields[i] = in.substr(0, cut);
    if (cut == std::string_view::npos) return p;
    in.remove_prefix(cut + 1);
  }
  p.value = in;
  return p;
}

bool quoted(std::string_view v) {
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

bool blankEdged(std::string_view v) {
  return !v.empty() &&
         (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Parts p = split(kv::fuzz::AsText(data, size));

  IniFile ini(p.text);
  (void)ini.sections();
  (void)ini.read(p.section, p.key);
  // The written text reads as the same document.
  const std::string text = ini.text();
  if (IniFile(text).text() != text) std::abort();
  // A write that is taken reads back (values the reader would unquote or trim aside).
  if (ini.write(p.section, p.key, p.value) && !quoted(p.value) && !blankEdged(p.value) &&
      ini.read(p.section, p.key) != std::string(p.value))
    std::abort();

  // A document asked many times answers from an index of its lines: its answers and its text
  // after a write are those of a walk over the same text.
  IniFile indexed(p.text), walked(p.text);
  for (int i = 0; i < 40; ++i) (void)indexed.read(p.key, p.section);
  if (indexed.read(p.section, p.key) != IniFile(p.text).read(p.section, p.key)) std::abort();
  if (indexed.write(p.section, p.key, p.value) != walked.write(p.section, p.key, p.value) ||
      indexed.text() != walked.text() ||
      indexed.read(p.section, p.value) != IniFile(walked.text()).read(p.section, p.value))
    std::abort();

  // Through the file, with the lock and the atomic write; the byte order mark hides nothing.
  const std::string& file = scratchFile();
  const bool bom = size > 0 && (data[0] & 1) != 0;
  if (!kv::writeFileBytes(
          file, (bom ? std::string("\xEF\xBB\xBF") : std::string()) + std::string(p.text)))
    return 0;
  const std::string section(p.section), key(p.key), value(p.value);
  const std::string before = kv::lib::GetFromINI_StringParamDef(file, section, key, "", false);
  if (before != IniFile(p.text).read(section, key).value_or("") &&
      !(kv::lib::Trim(section).empty() || kv::lib::Trim(key).empty()))
    std::abort();
  kv::lib::PutToINI_StringParamW(file, section, key, value);
  kv::lib::IniWrites writes;
  writes.putString(section, key, value);
  writes.putInteger(section, "n", static_cast<int>(size));
  writes.commit(file);
  (void)kv::lib::GetFromINI_IntegerParamDef(file, section, "n", 0);
  return 0;
}
