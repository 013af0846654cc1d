// The tone image byte for byte, and every kind of sound recorded through ALSA's file plugin
// (a PCM that writes a WAV file over the null device, faster than real time) and read back
// with sox.
#include "library/desktop/sound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_sound.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace kv::lib {
namespace {

namespace fs = std::filesystem;

std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    static_cast<unsigned char>(s[at + 1]) << 8);
}
int sample(const std::string& image, std::size_t t) {
  return static_cast<unsigned char>(image.at(46 + t));
}

TEST(ToneImage, HeaderAndSamples) {
  const auto image = ToneImage(440, 1000, 100);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), 11071u);
  EXPECT_EQ(image->substr(0, 4), "RIFF");
  EXPECT_EQ(le32(*image, 4), 38u + 11025u);
  EXPECT_EQ(image->substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(*image, 16), 18u);
  EXPECT_EQ(le16(*image, 20), 1);  // PCM
  EXPECT_EQ(le16(*image, 22), 1);  // mono
  EXPECT_EQ(le32(*image, 24), 11025u);
  EXPECT_EQ(le32(*image, 28), 11025u);
  EXPECT_EQ(le16(*image, 32), 1);
  EXPECT_EQ(le16(*image, 34), 8);
  EXPECT_EQ(le16(*image, 36), 0);
  EXPECT_EQ(image->substr(38, 4), "data");
  EXPECT_EQ(le32(*image, 42), 11025u);
  // sin(2 pi 440 / 11025) * 100 = 24.8: the second sample is 127 + 24.
  EXPECT_EQ(sample(*image, 0), 127);
  EXPECT_EQ(sample(*image, 1), 151);
  EXPECT_EQ(sample(*image, 6), 127 + 99);  // near the crest
  int low = 255, high = 0;
  for (std::size_t t = 0; t < 11025; ++t) {
    low = std::min(low, sample(*image, t));
    high = std::max(high, sample(*image, t));
  }
  EXPECT_EQ(low, 28);
  EXPECT_EQ(high, 226);
}

TEST(ToneImage, EdgeCases) {
  struct Case {
    const char* name;
    int frequency, duration, volume;
    long long samples;  // -1: no image
  } const cases[] = {
      {"empty", 440, 0, 100, 0},
      {"ten milliseconds", 440, 10, 0, 110},
      {"the highest frequency", 6615, 10, 100, 110},
      {"above it", 6616, 1000, 100, -1},
      {"7000 Hz", 7000, 1000, 100, -1},
      {"negative duration", 440, -1, 100, -1},
      // Duration * 11025 leaves 32 bits from 194,784 ms on; N itself still fits.
      {"long", 440, 200000, 100, 2205000},
      {"N beyond Integer", 440, 2147483647, 100, -1},
  };
  for (const Case& c : cases) {
    const auto image = ToneImage(c.frequency, c.duration, c.volume);
    if (c.samples < 0) {
      EXPECT_FALSE(image) << c.name;
      continue;
    }
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->size(), 46u + c.samples) << c.name;
    EXPECT_EQ(le32(*image, 42), c.samples) << c.name;
    EXPECT_EQ(le32(*image, 4), 38u + c.samples) << c.name;
  }
  // Volume 0: silence, every sample 127.
  const auto silence = ToneImage(440, 10, 0);
  EXPECT_EQ(silence->substr(46), std::string(110, '\x7F'));
}

TEST(ToneImage, VolumeWrapsInTheLibrary) {
  // Volume is taken modulo 256; above 127 the samples wrap in their low 8 bits.
  EXPECT_EQ(ToneImage(440, 100, 256)->substr(46), ToneImage(440, 100, 0)->substr(46));
  EXPECT_EQ(ToneImage(440, 100, 300)->substr(46), ToneImage(440, 100, 44)->substr(46));
  const auto loud = ToneImage(440, 100, 200);
  EXPECT_EQ(sample(*loud, 1), 127 + 49);
  EXPECT_EQ(sample(*loud, 6), (127 + 199) & 0xFF);  // wrapped, not clipped
}

// ---- Recorded through the file PCM ----

std::string run(const std::string& command) {
  return kv::test::runCommand(command + " 2>&1").out;
}

std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// What sox reads of a recording.
struct Recording {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  long long samples = 0;  // per channel
  double frequency = 0;   // sox's rough frequency
  double maxAmplitude = 0;
};

double statValue(const std::string& stat, const std::string& key) {
  const auto at = stat.find(key);
  return at == std::string::npos ? -1 : std::atof(stat.c_str() + at + key.size());
}

Recording readRecording(const fs::path& file) {
  Recording r;
  r.channels = std::atoi(run("sox --i -c " + quoted(file)).c_str());
  r.rate = std::atoi(run("sox --i -r " + quoted(file)).c_str());
  r.bits = std::atoi(run("sox --i -b " + quoted(file)).c_str());
  r.samples = std::atoll(run("sox --i -s " + quoted(file)).c_str());
  const std::string stat = run("sox " + quoted(file) + " -n remix 1 stat");
  r.frequency = statValue(stat, "Rough   frequency:");
  r.maxAmplitude = statValue(stat, "Maximum amplitude:");
  return r;
}

class SoundOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHook_ = setEventSoundHook([this](EventSound s) { beeps_.push_back(s); });
  }
  void TearDown() override {
    StopAllSounds();
    setEventSoundHook(previousHook_);
    ::unsetenv("KVORAN_AUDIO_DEVICE");
  }
  // Sends the output to a WAV file.
  fs::path recordTo(const std::string& name) {
    const fs::path file = fs::path(dir_.dir()) / name;
    const std::string device = "file:'" + file.string() + "',wav";
    ::setenv("KVORAN_AUDIO_DEVICE", device.c_str(), 1);
    return file;
  }
  // A WAV file made by sox: a sine of `hz` for `seconds`.
  fs::path makeWave(const std::string& name, int rate, int bits, int channels, double seconds,
                    int hz) {
    const fs::path file = fs::path(dir_.dir()) / name;
    run("sox -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " +
        std::to_string(channels) + " " + quoted(file) + " synth " + std::to_string(seconds) +
        " sine " + std::to_string(hz) + " vol 0.5");
    return file;
  }

  test::TempDir dir_;
  std::vector<EventSound> beeps_;
  EventSoundHook previousHook_;
};

TEST_F(SoundOutput, ToneAsTheImageSaysIt) {
  const fs::path out = recordTo("tone.wav");
  EXPECT_EQ(PlaySound(440, 1000, 100), 11025);
  const Recording r = readRecording(out);
  EXPECT_EQ(r.channels, 1);
  EXPECT_EQ(r.rate, 11025);
  EXPECT_EQ(r.bits, 8);
  EXPECT_EQ(r.samples, 11025);
  EXPECT_NEAR(r.frequency, 440, 440 * 0.02);
  // The recorded samples are the image's, byte for byte.
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(bytes.size(), 11025u);
  EXPECT_EQ(bytes.substr(bytes.size() - 11025), ToneImage(440, 1000, 100)->substr(46));
  EXPECT_TRUE(beeps_.empty());
}

TEST_F(SoundOutput, WaveFilesSyncAndAsync) {
  struct Case {
    const char* name;
    int rate, bits, hz;
    bool async;
  } const cases[] = {
      {"8-bit stereo", 11025, 8, 440, false},
      {"16-bit stereo", 22050, 16, 1000, false},
      {"8-bit stereo in the background", 8000, 8, 500, true},
      {"16-bit stereo in the background", 44100, 16, 2000, true},
  };
  for (const Case& c : cases) {
    const fs::path in = makeWave(std::string(c.name) + ".in.wav", c.rate, c.bits, 2, 0.5, c.hz);
    const fs::path out = recordTo(std::string(c.name) + ".out.wav");
    ASSERT_TRUE(PlayWAVfromFile(in.string(), c.async)) << c.name;
    if (c.async) StopAllSounds();  // waits for the worker to close the output
    const Recording r = readRecording(out);
    EXPECT_EQ(r.channels, 2) << c.name;
    EXPECT_EQ(r.rate, c.rate) << c.name;
    EXPECT_EQ(r.bits, c.bits) << c.name;
    if (!c.async) {
      EXPECT_EQ(r.samples, c.rate / 2) << c.name;
    }
    if (r.samples == c.rate / 2) {
      EXPECT_NEAR(r.frequency, c.hz, c.hz * 0.02) << c.name;
    }
  }
  EXPECT_TRUE(beeps_.empty());
}

// The output of a PCM that writes into a named pipe, read by a thread at about four times
// real time: the background play cannot run ahead, so it is still playing when the next
// sound comes. Counts the bytes that came through until the writer closed.
class PacedPipe {
 public:
  explicit PacedPipe(const fs::path& path) : path_(path) {
    ::mkfifo(path.c_str(), 0600);
    fd_ = ::open(path.c_str(),
                 O_RDONLY | O_NONBLOCK);  // a reader first, so the writer's open goes through
    reader_ = std::thread([this] {
      std::array<char, 16384> buf{};
      bool opened = false;
      for (;;) {
        const ssize_t n = ::read(fd_, buf.data(), buf.size());
        if (n > 0) {
          opened = true;
          bytes_ += static_cast<std::size_t>(n);
        } else if (n == 0 && opened) {
          break;  // the writer closed
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~PacedPipe() {
    if (reader_.joinable()) reader_.join();
    ::close(fd_);
  }
  // Waits for the writer to close and gives the bytes read.
  std::size_t total() {
    reader_.join();
    return bytes_;
  }
  // The bytes read so far, while the writer is still writing.
  std::size_t soFar() const { return bytes_.load(); }

 private:
  fs::path path_;
  int fd_ = -1;
  std::atomic<std::size_t> bytes_ = 0;
  std::thread reader_;
};

TEST_F(SoundOutput, AsyncReturnsAtOnceAndTheNextSoundStopsIt) {
  // Ten seconds of 16-bit stereo at 44100 Hz: 1,764,000 bytes of data.
  const fs::path longWave = makeWave("long.wav", 44100, 16, 2, 10, 440);
  const fs::path shortWave = makeWave("short.wav", 11025, 8, 1, 0.2, 440);
  const fs::path pipe = fs::path(dir_.dir()) / "paced";
  {
    PacedPipe paced(pipe);
    ::setenv("KVORAN_AUDIO_DEVICE", ("file:'" + pipe.string() + "',wav").c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlayWAVfromFile(longWave.string(), true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Wait until a quarter second has come through (longer on a loaded machine), then the
    // next sound stops it: far less than the whole file came through.
    for (int i = 0; i < 250 && paced.soFar() <= 44'100u; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const fs::path second = recordTo("second.wav");
    ASSERT_TRUE(PlayWAVfromFile(shortWave.string(), false));
    const std::size_t through = paced.total();
    EXPECT_GT(through, 44'100u);
    EXPECT_LT(through, 1'764'000u / 2);
    EXPECT_EQ(readRecording(second).samples, 2205);
  }
  // A tone stops a background file too.
  fs::remove(pipe);
  PacedPipe paced(pipe);
  ::setenv("KVORAN_AUDIO_DEVICE", ("file:'" + pipe.string() + "',wav").c_str(), 1);
  ASSERT_TRUE(PlayWAVfromFile(longWave.string(), true));
  recordTo("tone.wav");
  EXPECT_EQ(PlaySound(440, 100, 100), 1102);
  EXPECT_LT(paced.total(), 1'764'000u / 2);
}

// A MIDI file of one note: a second of middle C at 120 beats a minute.
fs::path writeMidi(const fs::path& file) {
  const unsigned char track[] = {
      0x00, 0xC0, 0x00,              // program: piano
      0x00, 0x90, 0x3C, 0x64,        // note on
      0x81, 0x40, 0x80, 0x3C, 0x40,  // two beats later: note off
      0x00, 0xFF, 0x2F, 0x00,        // end of track
  };
  std::ofstream out(file, std::ios::binary);
  out.write("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
  out.write("MTrk\0\0\0", 7);
  out.put(static_cast<char>(sizeof track));
  out.write(reinterpret_cast<const char*>(track), sizeof track);
  return file;
}

TEST_F(SoundOutput, MidiPlaysAndStops) {
  const fs::path midi = writeMidi(fs::path(dir_.dir()) / "note one.mid");  // a blank in the name
  const fs::path out = recordTo("midi.wav");
  ASSERT_TRUE(PlayMIDIfromFile("  " + midi.string() + " ", true));
  // The synthesiser renders in its own thread, and on a loaded machine the output may run
  // silent for a while before the note: wait until the note is heard (at most 10 s).
  Recording r;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (fs::file_size(out) >= 200'000 && readRecording(out).maxAmplitude > 0.01) break;
  }
  EXPECT_TRUE(PlayMIDIfromFile(midi.string(), false));
  r = readRecording(out);
  EXPECT_GT(r.samples, 0);
  EXPECT_GT(r.maxAmplitude, 0.01) << "silent";
  // Nothing plays now: a second stop, and a stop of another file, are not carried out.
  EXPECT_FALSE(PlayMIDIfromFile(midi.string(), false));
  EXPECT_FALSE(PlayMIDIfromFile((fs::path(dir_.dir()) / "missing.mid").string(), true));
  EXPECT_FALSE(PlayMIDIfromFile("   ", true));
  EXPECT_TRUE(beeps_.empty());
  // A file the synthesiser refuses: false and the beep.
  const fs::path bogus = fs::path(dir_.dir()) / "bogus.mid";
  std::ofstream(bogus) << "not a MIDI file";
  EXPECT_FALSE(PlayMIDIfromFile(bogus.string(), true));
  EXPECT_EQ(beeps_, std::vector<EventSound>{EventSound::Bell});
}

TEST_F(SoundOutput, FilesThatDoNotDecodeBeep) {
  const fs::path garbage = fs::path(dir_.dir()) / "garbage.wav";
  std::ofstream(garbage) << "RIFF\x10\0\0\0WAVEjunkjunkjunk";
  const fs::path wave = makeWave("ok.wav", 8000, 8, 1, 0.1, 440);
  recordTo("out.wav");
  struct Case {
    const char* name;
    fs::path file;
    bool async;
  } const cases[] = {
      {"missing", fs::path(dir_.dir()) / "missing.wav", false},
      {"missing, async", fs::path(dir_.dir()) / "missing.wav", true},
      {"garbage", garbage, false},
      {"garbage, async", garbage, true},
      {"a directory", fs::path(dir_.dir()), false},
  };
  for (const Case& c : cases) {
    beeps_.clear();
    EXPECT_FALSE(PlayWAVfromFile(c.file.string(), c.async)) << c.name;
    EXPECT_EQ(beeps_, std::vector<EventSound>{EventSound::Bell}) << c.name;
  }
  beeps_.clear();
  EXPECT_TRUE(PlayWAVfromFile(wave.string(), false));
  EXPECT_TRUE(beeps_.empty());
}

TEST_F(SoundOutput, NoDeviceFailsAtOnce) {
  ::setenv("KVORAN_AUDIO_DEVICE", "kvoran_no_such_pcm", 1);
  const fs::path wave = makeWave("ok.wav", 8000, 8, 1, 0.1, 440);
  const fs::path midi = writeMidi(fs::path(dir_.dir()) / "one.mid");
  EXPECT_EQ(PlaySound(440, 1000, 100), 0);
  EXPECT_TRUE(beeps_.empty());
  for (const bool async : {false, true}) {
    beeps_.clear();
    EXPECT_FALSE(PlayWAVfromFile(wave.string(), async));
    EXPECT_EQ(beeps_, std::vector<EventSound>{EventSound::Bell});
  }
  beeps_.clear();
  EXPECT_FALSE(PlayMIDIfromFile(midi.string(), true));
  EXPECT_EQ(beeps_, std::vector<EventSound>{EventSound::Bell});
}

}  // namespace
}  // namespace kv::lib
