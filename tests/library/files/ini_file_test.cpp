/*
 * Tests the settings-file code in two layers. IniFile parses text in memory, answers reads and
 * rewrites only the lines a write touches. The PutToINI_/GetFromINI_ helpers and the IniWrites and
 * IniReads batches work through real files. Writes replace the file atomically beside a ".lock"
 * companion, skip the disk when nothing changes, and refuse any write that cannot be made without
 * damage. kPlatformIni is the shared input for the parsing, writing and indexed-lookup tests.
 */
#include "library/files/ini_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_io.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

using test::TempDir;

// A settings file as the platform's profile functions leave it: CP1251 text, blanks around
// '=', duplicate keys and sections, comments, LF-only lines mixed in, and some damage.
const std::string kPlatformIni =
    "; written by hand\r\n"
    "[Main]\r\n"
    "  Name  =  \xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2  \r\n"  // Иван Петров
    "name=second\r\n"
    "Path=C:\\Program Files\\Kvoran\\\r\n"
    "Quoted=\" padded \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Eq=a=b\r\n"
    "Empty=\r\n"
    "just a line\r\n"
    "\r\n"
    "[\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8]\n"  // Настройки
    "\xD0\xE0\xE7\xEC\xE5\xF0 = 12\n"           // Размер
    "Hex=0x1F\n"
    "Dollar=$10\n"
    "Bad=12abc\n"
    "Flag=2\n"
    "Zero=0\n"
    "[ main ]\r\n"
    "Extra=1\r\n"
    "name=third\r\n"
    "[Broken\r\n"
    "k=v\r\n";

TEST(IniFile, ReadsAsThePlatformReads) {
  IniFile ini(kPlatformIni);
  struct Case {
    const char *section, *key, *value;
  };
  // Section and key names match case-blind and trimmed. Of duplicates, the first wins. A value
  // splits at the first '=' and is trimmed. A quote pair is stripped only when it closes, so
  // "Half" keeps its quote. The repeated "[ main ]" adds to Main, and "[Broken", with no ']',
  // still opens a section.
  const Case cases[] = {
      {"main", "NAME", "\xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2"},  // first duplicate wins
      {"MAIN", "path", "C:\\Program Files\\Kvoran\\"},
      {"Main", "Quoted", " padded "},
      {"Main", "Single", "x"},
      {"Main", "Half", "\"open"},
      {"Main", "Eq", "a=b"},
      {"Main", "Empty", ""},
      {"\xED\xC0\xD1\xD2\xD0\xCE\xC9\xCA\xC8", "\xF0\xC0\xC7\xCC\xC5\xD0",
       "12"},                  // case-blind Cyrillic
      {"Main", "Extra", "1"},  // from the second section of the name
      {"Broken", "k", "v"},
  };
  for (const Case& c : cases) {
    auto v = ini.read(c.section, c.key);
    ASSERT_TRUE(v) << c.key;
    EXPECT_EQ(*v, c.value) << c.key;
  }
  // Lines without '=' and comment lines are never keys.
  for (const char* key : {"just a line", "missing", "", "; written by hand"})
    EXPECT_FALSE(ini.read("Main", key)) << key;
  EXPECT_FALSE(ini.read("None", "Name"));
  // Three sections: Main (counted once despite two headers), the Cyrillic one, and Broken.
  EXPECT_EQ(ini.sections().size(), 3u);
}

TEST(IniFile, WritesInPlaceAndKeepsEveryOtherLine) {
  IniFile ini(kPlatformIni);
  // The replaced line takes the stored key spelling "Name" and loses its blanks. A new key goes
  // after the first section's last non-empty line, before its blank line. A new section goes at
  // the end, after a blank line.
  ASSERT_TRUE(ini.write("MAIN", "NAME", "new"));  // replaces the first duplicate
  ASSERT_TRUE(ini.write("main", "Added", "1"));   // end of the first section
  ASSERT_TRUE(ini.write("New", "Key", "v"));      // a new section at the end
  EXPECT_EQ(ini.read("Main", "name"), "new");
  std::string text = ini.text();
  EXPECT_NE(text.find("\r\nName=new\r\nname=second\r\n"), std::string::npos);
  EXPECT_NE(text.find("just a line\r\nAdded=1\r\n\r\n[\xCD"), std::string::npos);
  EXPECT_NE(text.find("; written by hand\r\n"), std::string::npos);
  // The inserted lines end in CR LF.
  EXPECT_TRUE(text.ends_with("k=v\r\n\r\n[New]\r\nKey=v\r\n")) << text;
  // The LF-only lines nobody changed keep their ends.
  EXPECT_NE(text.find("\xD0\xE0\xE7\xEC\xE5\xF0 = 12\nHex=0x1F\n"), std::string::npos);
}

TEST(IniFile, KeepsTheBytesOfEveryLineItDoesNotChange) {
  // CR LF, LF and CR ends mixed, and no end after the last line.
  const std::string mixed = "[A]\r\nx=1\n[B]\ry=2\r\nlast=3";
  struct Case {
    const char *section, *key, *value;
    std::string want;
  };
  // A fresh document for each case. A replaced line keeps its own ending, or none when it was the
  // last line. A new key line gets CR LF. A new section first ends the last line, then adds a
  // blank line.
  const Case cases[] = {
      {"A", "new", "v", "[A]\r\nx=1\nnew=v\r\n[B]\ry=2\r\nlast=3"},
      {"A", "x", "9", "[A]\r\nx=9\n[B]\ry=2\r\nlast=3"},
      {"B", "last", "4", "[A]\r\nx=1\n[B]\ry=2\r\nlast=4"},
      {"C", "k", "v", "[A]\r\nx=1\n[B]\ry=2\r\nlast=3\r\n\r\n[C]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    IniFile ini(mixed);
    EXPECT_EQ(ini.text(), mixed);
    ASSERT_TRUE(ini.write(c.section, c.key, c.value));
    EXPECT_EQ(ini.text(), c.want) << c.section << "/" << c.key;
  }
}

// A document asked many times answers from an index of its lines; each answer and each write
// must be what a walk over the text gives (a fresh document's first lookups walk).
TEST(IniFile, ManyLookupsAnswerAsOneWalk) {
  const std::tuple<const char*, const char*, const char*> writes[] = {
      {"main", "Added", "1"},       // after the last non-empty line of the first [Main]
      {"Main", "name", "changed"},  // the first duplicate
      {" MAIN ", "Extra", "2"},     // a key of the second [ main ]
      {"Broken", "k2", "w"},        // a section without ']', last in the file
      {"\xED\xC0\xD1\xD2\xD0\xCE\xC9\xCA\xC8", "Hex", "0x20"},
      {"\xED\xC0\xD1\xD2\xD0\xCE\xC9\xCA\xC8", "New", "n"},  // between two sections
      {"main", "Added2", "x"},                               // after the entry added above
      {"Fresh", "a", "1"},                                   // a section of its own at the end
      {"fresh", "b", "2"},
      {"Main", "Added", "3"},
      {"Other", "z", "9"},
  };
  const std::pair<const char*, const char*> reads[] = {
      {"Main", "name"},    {"main", "Added"},    {"main", "Added2"},
      {"Main", "Extra"},   {"Broken", "k"},      {"Broken", "k2"},
      {"Fresh", "b"},      {"Other", "z"},       {"\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8", "New"},
      {"Main", "missing"}, {"Main]Broken", "k"}, {"Missing", "a"},
  };
  // many answers through its index after enough reads. Each write is repeated on once, a fresh
  // parse of the same text, and the texts must match; each read must match a fresh parse too.
  IniFile many(kPlatformIni);
  // Enough lookups that the index answers the rest (the first ones walk the lines).
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(many.read("Main", "Name"));
  for (const auto& [section, key, value] : writes) {
    SCOPED_TRACE(std::string(section) + "/" + key);
    IniFile once(many.text());
    ASSERT_TRUE(once.write(section, key, value));
    ASSERT_TRUE(many.write(section, key, value));
    ASSERT_EQ(many.text(), once.text());
    for (const auto& [rs, rk] : reads)
      EXPECT_EQ(many.read(rs, rk), IniFile(many.text()).read(rs, rk)) << rs << "/" << rk;
  }
  EXPECT_EQ(many.sections().size(), 5u);
  // Keys come in file order: the first [Main], then the second header's Extra. Duplicate "name"
  // counts once.
  EXPECT_EQ(many.keys("main"),
            (std::vector<std::string>{"Name", "Path", "Quoted", "Single", "Half", "Eq", "Empty",
                                      "Added", "Added2", "Extra"}));
}

TEST(IniFile, RefusesWritesThatWouldNotReadBack) {
  IniFile ini("[S]\r\nk=v\r\n");
  const std::string before = ini.text();
  // Each refused write would read back differently or break the layout. The causes are empty
  // names, a line break anywhere, '=' in a key, ']' in a section, and a key starting with ';' or
  // '['.
  const std::tuple<const char*, const char*, const char*> bad[] = {
      {"", "k", "v"},         {"S", "", "v"},        {"S", "a=b", "v"},
      {"S]x", "k", "v"},      {"S\r\n[T", "k", "v"}, {"S", "k\nx=1", "v"},
      {"S", "k", "v\r\n[T]"}, {"S", ";k", "v"},      {"S", "[k", "v"},
  };
  for (const auto& [s, k, v] : bad) EXPECT_FALSE(ini.write(s, k, v)) << s << "/" << k;
  EXPECT_EQ(ini.text(), before);
}

TEST(IniHelpers, AValueWrittenAgainAsItStoodWritesNoFile) {
  TempDir t;
  const std::string f = t / "settings.ini";
  const auto inode = [&f] {
    struct stat st {};
    return ::stat(f.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  // The first commit still writes, because Flag is new. The inode is taken after it.
  PutToINI_StringParamW(f, "Main", "Text", "v");
  IniWrites same;
  same.putString("Main", "Text", " v ");  // trimmed to what stands
  same.putBoolean("Main", "Flag", true);
  same.commit(f);
  // Zero doubles as the "no file" answer of the inode lambda.
  const ino_t written = inode();
  ASSERT_NE(written, ino_t{0});
  // Unchanged values, given in other letter case, make neither this call nor the second commit
  // write the file.
  PutToINI_StringParamW(f, "main", "TEXT", "v");
  same.commit(f);
  EXPECT_EQ(inode(), written);  // an atomic write would have put a new file in its place
  PutToINI_StringParamW(f, "Main", "Text", "w");
  EXPECT_NE(inode(), written);
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Main", "Text", "", false), "w");
}

TEST(IniHelpers, RoundTripThroughTheFile) {
  TempDir t;
  const std::string f = t / "settings.ini";
  const std::string cyr = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Привет
  // Section, key and value are trimmed, tabs and line ends included. The last write replaces the
  // first one's value under the first spelling of the names.
  PutToINI_StringParamW(f, "Main", "Text", " \t" + cyr + " world \r\n");
  PutToINI_StringParamW(f, " Main ", "Path\t", "C:\\dir\\f.txt");
  PutToINI_IntegerParamW(f, "Numbers", "Neg", -42);
  PutToINI_IntegerParamW(f, "Numbers", "Max", 2147483647);
  PutToINI_BooleanParamW(f, "Flags", "On", true);
  PutToINI_BooleanParamW(f, "Flags", "Off", false);
  PutToINI_StringParamW(f, "main", "TEXT", cyr);  // the second write replaces the first

  EXPECT_EQ(GetFromINI_StringParamDef(f, "MAIN", "text", "def", true), cyr);
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Main", "Path", "", false), "C:\\dir\\f.txt");
  EXPECT_EQ(GetFromINI_IntegerParamDef(f, "Numbers", "Neg", 0), -42);
  EXPECT_EQ(GetFromINI_IntegerParamDef(f, "Numbers", "Max", 0), 2147483647);
  EXPECT_TRUE(GetFromINI_BooleanParamDef(f, "Flags", "On", false));
  EXPECT_FALSE(GetFromINI_BooleanParamDef(f, "Flags", "Off", true));
  // Booleans are stored as 1 and 0, and each section after the first follows a blank line.
  EXPECT_EQ(TempDir::read(f), "[Main]\r\nText=" + cyr +
                                  "\r\nPath=C:\\dir\\f.txt\r\n\r\n[Numbers]\r\nNeg=-42\r\n"
                                  "Max=2147483647\r\n\r\n[Flags]\r\nOn=1\r\nOff=0\r\n");
  // The atomic write leaves no temporary file; the lock's companion file stays.
  EXPECT_EQ(t.entries(), 2u);
  EXPECT_TRUE(TempDir::exists(f + ".lock"));
}

TEST(IniHelpers, ReadsPlatformFileWithDefaults) {
  TempDir t;
  const std::string f = t.file("platform.ini", kPlatformIni);
  const std::string sec = "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8";
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Main", "Quoted", "", true), "padded");
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Main", "Quoted", "", false), " padded ");
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Main", "None", " def ", false), " def ");
  EXPECT_EQ(GetFromINI_StringParamDef(t / "missing.ini", "Main", "Name", "d", true), "d");
  // Decimal, "0x" hex and "$" hex parse, so 0x1F gives 31 and $10 gives 16. "12abc" and missing
  // keys give the default.
  const std::tuple<const char*, int, int> ints[] = {
      {"\xD0\xE0\xE7\xEC\xE5\xF0", 0, 12},
      {"Hex", 0, 31},
      {"Dollar", 0, 16},
      {"Bad", 7, 7},
      {"Missing", -1, -1},
  };
  for (const auto& [key, def, want] : ints)
    EXPECT_EQ(GetFromINI_IntegerParamDef(f, sec, key, def), want) << key;
  // A nonzero value reads as true, 0 as false, and a missing key gives the default.
  EXPECT_TRUE(GetFromINI_BooleanParamDef(f, sec, "Flag", false));
  EXPECT_FALSE(GetFromINI_BooleanParamDef(f, sec, "Zero", true));
  EXPECT_TRUE(GetFromINI_BooleanParamDef(f, sec, "Missing", true));
  EXPECT_FALSE(GetFromINI_BooleanParamDef(f, sec, "Bad", false));
}

TEST(IniHelpers, WritesThatCannotBeMadeLoseNothing) {
  TempDir t;
  const std::string original = "[Main]\r\nName=keep\r\n";
  const std::string ro = t.file("ro.ini", original, 0444);
  const std::string roDir = t.subdir("rodir", 0555);
  const std::string fifo = t.fifo("pipe.ini");
  const std::string dir = t.subdir("dir.ini");
  // Each target must be refused: a read-only file, a path in a read-only folder, a FIFO, a folder,
  // and a blank name.
  for (const std::string& f : {ro, roDir + "/new.ini", fifo, dir, std::string("  ")}) {
    PutToINI_StringParamW(f, "Main", "Name", "changed");
    PutToINI_IntegerParamW(f, "Main", "Int", 1);
    PutToINI_BooleanParamW(f, "Main", "Bool", true);
    PutToINI_StringParam(f, "Main", "Name", "changed");  // unguarded: still no damage
  }
  EXPECT_EQ(TempDir::read(ro), original);
  EXPECT_EQ(t.entries("rodir"), 0u);
  // Only ro.ini, rodir, pipe.ini and dir.ini remain: no refused write left a temporary or lock
  // file.
  EXPECT_EQ(t.entries(), 4u);
  EXPECT_EQ(GetFromINI_StringParamDef(fifo, "Main", "Name", "d", true), "d");
  EXPECT_EQ(GetFromINI_StringParamDef(ro, "Main", "Name", "d", true), "keep");
}

TEST(IniHelpers, APlantedLockFileRefusesTheWriteWithAMessage) {
  TempDir t;
  const std::string original = "[Main]\r\nName=keep\r\n";
  const std::string victim = t.file("victim.txt", "untouched");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> plant;
  };
  // Each case plants a different non-file at the lock path.
  const Case cases[] = {
      {"link", [&](const std::string& lock) { ::symlink(victim.c_str(), lock.c_str()); }},
      {"dangling link", [](const std::string& lock) { ::symlink("nowhere", lock.c_str()); }},
      {"pipe", [](const std::string& lock) { ::mkfifo(lock.c_str(), 0600); }},
      {"directory", [](const std::string& lock) { ::mkdir(lock.c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    const std::string f = t.file(std::string(c.name) + ".ini", original);
    // The checked write reports why it refused. The planted link is not followed, so the victim
    // keeps its text.
    c.plant(f + ".lock");
    EXPECT_EQ(PutToINI_StringParamChecked(f, "Main", "Name", "changed"),
              "Unable to write to " + f + ". the lock file " + f + ".lock cannot be used")
        << c.name;
    PutToINI_StringParamW(f, "Main", "Name", "changed");  // told on standard error only
    EXPECT_EQ(TempDir::read(f), original) << c.name;
  }
  EXPECT_EQ(TempDir::read(victim), "untouched");
}

TEST(IniHelpers, AFullDiskIsAFailureThatKeepsTheFile) {
  // 2 << 20 is a 2 MiB file system. The 1.5 MB file leaves no room for the atomic write's second
  // copy. The lambda returns "" on success or says what went wrong.
  const kv::test::SmallDiskRun run = kv::test::onSmallDisk(2 << 20, [](const std::string& dir) {
    const std::string f = dir + "/big.ini";
    // 1.5 MB of settings: a second copy does not fit beside it.
    const std::string original = "[Main]\r\nValue=" + std::string(1500 * 1024, 'v') + "\r\n";
    if (!kv::writeFileAtomic(f, original)) return std::string("no file to start from");
    const std::string failure = PutToINI_StringParamChecked(f, "Main", "Other", "1");
    if (failure != "Unable to write to " + f + ". No space left on device")
      return "reported: '" + failure + "'";
    if (TempDir::read(f) != original) return std::string("the file was changed");
    // The small write that fits is made and reports nothing.
    if (!PutToINI_StringParamChecked(dir + "/small.ini", "Main", "Other", "1").empty())
      return std::string("a write that fits failed");
    return std::string();
  });
  if (!run.mounted) GTEST_SKIP() << "no small file system could be mounted: " << run.failure;
  EXPECT_EQ(run.failure, "");
}

TEST(IniHelpers, ASettingsFileThatIsNoRegularFileReadsAsMissing) {
  TempDir t;
  const std::string f = t / "zero.ini";
  // Reading /dev/zero would never end, so anything that is not a regular file must read as missing
  // and give the defaults.
  ASSERT_EQ(::symlink("/dev/zero", f.c_str()), 0);
  const IniReads reads(f);  // returns: nothing is read from the device
  EXPECT_EQ(reads.getString("Main", "Name", "d", true), "d");
  EXPECT_EQ(reads.getInteger("Main", "Size", 7), 7);
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Main", "Name", "d", true), "d");
}

TEST(IniHelpers, MalformedFilesReadWhatTheyCan) {
  TempDir t;
  // The length 7 is given because the text starts with a NUL, where a plain C-string would end.
  std::string junk("\x00\x01[\xFF\xFE]\r\n", 7);
  junk += "=no key\r\n[]\r\n[Sec\nk = v \r\n\r\r[Other]\rx=1";
  const std::string f = t.file("junk.ini", junk);
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Sec", "k", "", false), "v");
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Other", "x", "", false), "1");
  // A section and key that are both empty never match, so the default comes back.
  EXPECT_EQ(GetFromINI_StringParamDef(f, "", "", "d", false), "d");
  // A write into it keeps the rest.
  PutToINI_StringParamW(f, "Sec", "k", "w");
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Sec", "k", "", false), "w");
  EXPECT_EQ(GetFromINI_StringParamDef(f, "Other", "x", "", false), "1");
}

}  // namespace
}  // namespace kv::lib
