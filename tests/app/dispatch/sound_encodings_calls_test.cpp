// The sound, encoding and scrambler functions as scripts call them: the dispatcher's
// conversions (forced texts, trimmed keys and names, truncated flags, the clamped volume) and
// the command-line runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dispatch/dispatcher.h"
#include "engine/runtime/values/errors.h"
#include "library/desktop/sound.h"
#include "platform/cp1251.h"
#include "platform/event_sound.h"
#include "platform/random.h"
#include "tests/support/run_command.h"

namespace kv::app {
namespace {

using engine::Variant;
using ::testing::HasSubstr;

// Each call builds a fresh dispatcher and upper-cases the name in ASCII first. The parameters are
// a copy, so by-reference writes are not seen by the caller.
Variant call(std::string_view name, std::vector<Variant> params) {
  ScriptDispatcher d;
  return d.call(cp1251::upperAscii(name), params);
}
// A call that does not throw returns "(no error)", so an expected error that fails to appear shows
// as a readable mismatch.
std::string errorOf(std::string_view name, std::vector<Variant> params) {
  try {
    call(name, std::move(params));
  } catch (const engine::ScriptError& e) {
    return e.what();
  }
  return "(no error)";
}

// Key trimming, worked: " k\t" becomes "k" (0x6B), and 'a' 0x61, 'b' 0x62 and 'c' 0x63 XOR 0x6B
// give 0x0A, 0x09 and 0x08, that is "\n\t\b". A blank-only key leaves an empty result. The Spec
// flag is truncated toward zero, so 0.9 counts as 0.
TEST(EncodingCalls, TextsArriveAsTextsAndKeysTrimmed) {
  struct Case {
    const char* name;
    // Literals convert to Variants of their own type (text, integer, float, boolean). This is the
    // type the dispatcher receives and must convert.
    std::vector<Variant> params;
    std::string want;
  } const cases[] = {
      {"MD5", {"abc"}, "900150983CD24FB0D6963F7D28E17F72"},
      {"Base64_Encode", {"\xCF\xF0\xE8\xE2\xE5\xF2"}, "z/Do4uXy"},  // CP1251 bytes, not UTF-8
      {"Base64_Decode", {" z/Do\r\n4uXy "}, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      // The key is trimmed of blanks and control characters; blanks only is no key.
      {"XOR_EncodeDecode", {" k\t", "abc"}, "\n\t\b"},
      {"XOR_EncodeDecode", {"   ", "abc"}, ""},
      // The flag is truncated: 256 encodes, 0.9 and -1 decode.
      {"Spec_EncodeDecode", {256, " A ", "abc"}, "\xA1\xA1\xA1"},
      {"Spec_EncodeDecode", {0.9, "A", "\xA1\xA1\xA1"}, "abc"},
      {"Spec_EncodeDecode", {-1, "A", "\xA1\xA1\xA1"}, "abc"},
      {"GarbageInText",
       {0.9,
        "a\x01"
        "bc"},
       "abc"},
  };
  // Each result is compared as text; the routine's name is printed when a case fails.
  for (const Case& c : cases) EXPECT_EQ(call(c.name, c.params).toString(), c.want) << c.name;
  // GarbageInText with 1.5 inserts.
  EXPECT_GE(call("GarbageInText", {1.5, "abc"}).toString().size(), 6u);
  // A number or a boolean where a text is forced is a conversion error.
  EXPECT_THAT(errorOf("MD5", {123}), HasSubstr("MD5: argument 1"));
  // A boolean in a forced-text position fails the same way a number does.
  EXPECT_THAT(errorOf("Base64_Encode", {true}), HasSubstr("Base64_Encode: argument 1"));
  // The integer 1 passes as the flag, so the failure names argument 2, the 5 given where a text is
  // forced.
  EXPECT_THAT(errorOf("GarbageInText", {1, 5}), HasSubstr("GarbageInText: argument 2"));
}

// Beeps are captured through the event-sound hook, and played audio goes to WAV files in a
// per-test temporary directory, selected through KVORAN_AUDIO_DEVICE.
class SoundCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous hook is kept so that TearDown puts it back.
    previous_ = setEventSoundHook([this](EventSound s) { beeps_.push_back(s); });
    // The process id and the test name keep directories apart between runs and between tests.
    dir_ = std::filesystem::temp_directory_path() /
           ("kv_sound_calls_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Sounds are stopped before the hook is restored, the device variable cleared and the
    // directory removed.
    lib::StopAllSounds();
    setEventSoundHook(previous_);
    ::unsetenv("KVORAN_AUDIO_DEVICE");
    std::filesystem::remove_all(dir_);
  }
  // The variable is overwritten, so the next sound played records into this file.
  std::filesystem::path recordTo(const std::string& name) {
    const auto file = dir_ / name;
    ::setenv("KVORAN_AUDIO_DEVICE", ("file:'" + file.string() + "',wav").c_str(), 1);
    return file;
  }
  // The first 44 bytes are skipped as the canonical WAV header. A file no longer than that gives
  // an empty string.
  static std::string samplesOf(const std::filesystem::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bytes.size() > 44 ? bytes.substr(44) : std::string();
  }

  std::filesystem::path dir_;
  std::vector<EventSound> beeps_;
  EventSoundHook previous_;
};

TEST_F(SoundCalls, ScriptsCannotAskForAWrappedTone) {
  // The dispatcher clamps the volume to 0..127; the library would wrap 200.
  const auto loud = recordTo("loud.wav");
  // The result, 1102, is also the sample count of the quiet recording below.
  EXPECT_EQ(call("PlaySound", {440, 100, 200}).toInt(), 1102);
  // The samples equal the library's tone at volume 127, so the requested 200 was clamped.
  EXPECT_EQ(samplesOf(loud), lib::ToneImage(440, 100, 127)->substr(46));
  const auto quiet = recordTo("quiet.wav");
  // A volume of -5 becomes 0, and every one of the 1102 sample bytes is 0x7F.
  EXPECT_EQ(call("PlaySound", {440, 100, -5}).toInt(), 1102);
  EXPECT_EQ(samplesOf(quiet), std::string(1102, '\x7F'));
  // A 7000 Hz tone returns 0.
  EXPECT_EQ(call("PlaySound", {7000, 100, 100}).toInt(), 0);
}

TEST_F(SoundCalls, NamesAreTrimmedAndFailuresBeep) {
  recordTo("out.wav");
  const auto missing = dir_ / "missing.wav";
  // The tab and the trailing blank are trimmed, yet the file is missing. With either second
  // argument, 0 here or 1 below, the failure rings the bell once.
  EXPECT_FALSE(call("PlayWAVfromFile", {"\t" + missing.string() + " ", 0}).toBool());
  EXPECT_FALSE(call("PlayWAVfromFile", {missing.string(), 1}).toBool());
  EXPECT_EQ(beeps_, (std::vector<EventSound>{EventSound::Bell, EventSound::Bell}));
  // A missing MIDI file is not played and does not beep.
  beeps_.clear();
  EXPECT_FALSE(call("PlayMIDIfromFile", {" " + (dir_ / "x.mid").string(), 1}).toBool());
  EXPECT_FALSE(call("PlayMIDIfromFile", {"", 0}).toBool());
  EXPECT_TRUE(beeps_.empty());
}

// The command-line runner, as a user runs it.
std::string runScriptrun(const std::string& args) {
  // Standard error is merged into the output, and the exit code is dropped.
  return kv::test::runCommand(std::string(KVORAN_SCRIPTRUN) + " " + args + " 2>&1").out;
}

TEST(EncodingCallsInScriptrun, RoundTripsOfCyrillicTexts) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("kv_scriptrun_enc_" + std::to_string(::getpid()) + ".pas");
  // "Привет, мир" in CP1251, as scripts are stored.
  std::ofstream(file, std::ios::binary)
      << "var s, b, d, x, p, g, m: string;\r\n"
         "begin\r\n"
         "  s := '\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0';\r\n"
         "  b := Base64_Encode(s);\r\n"
         "  d := Base64_Decode(b);\r\n"
         "  x := XOR_EncodeDecode('key', XOR_EncodeDecode('key', s));\r\n"
         "  p := Spec_EncodeDecode(0, 'key', Spec_EncodeDecode(1, 'key', s));\r\n"
         "  g := GarbageInText(0, GarbageInText(1, s));\r\n"
         "  m := MD5('');\r\n"
         "end.\r\n";
  // Each --var prints name=value after the run, one per line.
  const std::string out =
      runScriptrun("--app --var b --var d --var x --var p --var g --var m " + file.string());
  std::filesystem::remove(file);
  // The first eight characters of b match the Base64_Encode case above, so the text was encoded as
  // CP1251 bytes. d, x, p and g print as UTF-8 bytes, so every round trip came back intact. m is
  // the MD5 of the empty text.
  EXPECT_EQ(out,
            "b=z/Do4uXyLCDs6PA=\n"
            "d=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80\n"
            "x=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80\n"
            "p=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80\n"
            "g=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80\n"
            "m=D41D8CD98F00B204E9800998ECF8427E\n");
}

}  // namespace
}  // namespace kv::app
