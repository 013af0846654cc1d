/*
 * Plays tones, WAV files and MIDI files through ALSA, libsndfile and FluidSynth. Tones and WAV
 * files share one path: openPcm gives a non-blocking PCM, configure sets it to the sound's
 * WaveFormat, and a WaveWriter feeds the frames and then calls finish. The writer drops the sound
 * at its deadline or on a stop request. A background WAV file runs in the single BackgroundSlot's
 * jthread, which every tone and every new WAV file stops and joins before it opens the device.
 * MIDI keeps one MidiSession behind its own mutex, replaced on each start and freed on stop, and
 * StopAllSounds ends both.
 */
#include "library/desktop/sound.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "library/strings/str_basics.h"
#include "platform/event_sound.h"
#include "platform/file_io.h"

namespace kv::lib {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kToneRate = 11025;
// The 46 bytes are the RIFF header (12), the fmt chunk header and its 18-byte record (26), and the
// data chunk header (8).
constexpr std::size_t kToneHeader = 46;

// ---- Output device ----

void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// An empty value counts as unset, so the device falls back to "default".
std::string audioDevice() {
  const char* name = std::getenv("KVORAN_AUDIO_DEVICE");
  return name && *name ? name : "default";
}

struct PcmClose {
  void operator()(snd_pcm_t* p) const { snd_pcm_close(p); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmClose>;

// The PCM opened non-blocking, or null when it does not open (no device, or busy).
Pcm openPcm() {
  // ALSA's error handler is process-wide, so it is replaced once, before the first open. Without
  // this, a missing device would print library messages.
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(silentAlsaErrors); });
  snd_pcm_t* pcm = nullptr;
  // Opened non-blocking so that a busy or missing device fails here at once instead of hanging.
  // The writer then has to handle -EAGAIN itself.
  if (snd_pcm_open(&pcm, audioDevice().c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    return nullptr;
  return Pcm(pcm);
}

struct WaveFormat {
  snd_pcm_format_t format = SND_PCM_FORMAT_U8;
  unsigned channels = 1;
  unsigned rate = kToneRate;
  // Bytes per interleaved frame, for example 2 channels of S16_LE give 2 * 2 = 4.
  std::size_t frameBytes() const {
    return channels * static_cast<std::size_t>(snd_pcm_format_physical_width(format) / 8);
  }
};

// Soft resampling is allowed (the 1), and the requested latency is 200000 microseconds, that is
// 0.2 s. Any nonzero result means the device refused the format.
bool configure(snd_pcm_t* pcm, const WaveFormat& f) {
  return snd_pcm_set_params(pcm, f.format, SND_PCM_ACCESS_RW_INTERLEAVED, f.channels, f.rate, 1,
                            200'000) == 0;
}

// Frames written to a non-blocking PCM, with the deadline of a sound of that length: the time
// it sounds plus 2 s from the start. Past the deadline, or on a stop request, the sound is
// dropped.
class WaveWriter {
 public:
  WaveWriter(snd_pcm_t* pcm, const WaveFormat& format, std::stop_token stop = {})
      : pcm_(pcm), format_(format), stop_(std::move(stop)), start_(Clock::now()) {}

  // Each pass checks the deadline first. On -EAGAIN the device buffer is full, so the loop waits
  // up to 20 ms for room and retries. Other errors such as an underrun go to snd_pcm_recover, and
  // only an error it cannot recover ends the write with false.
  bool write(const unsigned char* data, std::size_t frames) {
    while (frames > 0) {
      if (cut()) return false;
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, frames);
      if (n == -EAGAIN) {
        snd_pcm_wait(pcm_, 20);
        continue;
      }
      if (n < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return false;
        continue;
      }
      written_ += static_cast<std::size_t>(n);
      frames -= static_cast<std::size_t>(n);
      // A short write advances by the frames actually taken, converted to bytes with the frame
      // size.
      data += static_cast<std::size_t>(n) * format_.frameBytes();
    }
    return true;
  }

  // Waits until the written frames have sounded, or drops them at the deadline or a stop.
  void finish() {
    // On a non-blocking PCM, drain answers -EAGAIN while frames remain, so the state is polled
    // every 5 ms until it leaves DRAINING or the deadline passes.
    if (written_ > 0 && snd_pcm_drain(pcm_) == -EAGAIN) {
      while (snd_pcm_state(pcm_) == SND_PCM_STATE_DRAINING && !cut())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Drop discards whatever is left, whether draining finished, was cut off, or nothing was
    // written.
    snd_pcm_drop(pcm_);
  }

 private:
  bool cut() const {
    if (stop_.stop_requested()) return true;
    // The deadline moves with the frames written. For example, 11025 frames at 11025 Hz allow 1 s
    // + 2 s = 3 s from the writer's construction.
    const auto length = std::chrono::duration<double>(static_cast<double>(written_) / format_.rate);
    return Clock::now() >
           start_ + std::chrono::duration_cast<Clock::duration>(length) + std::chrono::seconds(2);
  }

  snd_pcm_t* pcm_;
  WaveFormat format_;
  std::stop_token stop_;
  Clock::time_point start_;
  std::size_t written_ = 0;
};

void defaultBeep() {
  playEventSound(EventSound::Bell);
}

// ---- WAV files ----

struct SndfileClose {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileClose>;

constexpr int kMaxChannels = 32;
constexpr sf_count_t kChunkFrames = 4096;

struct WaveFile {
  Sndfile file;
  SF_INFO info{};
  WaveFormat format;
};

// The file opened for decoding, with the output format that keeps its samples: 8-bit files
// as unsigned bytes, 24- and 32-bit integers as 32 bits, the rest (16-bit, float, the
// companded and ADPCM kinds) as 16 bits.
std::optional<WaveFile> openWave(const std::string& path) {
  WaveFile w;
  w.file.reset(sf_open(path.c_str(), SFM_READ, &w.info));
  // Files with more channels than kMaxChannels, or with no channels or sample rate, are refused,
  // so PlayWAVfromFile beeps.
  if (!w.file || w.info.channels < 1 || w.info.channels > kMaxChannels || w.info.samplerate < 1)
    return std::nullopt;
  // Signed 8-bit files are also played as unsigned bytes, because the U8 path converts every
  // sample itself.
  switch (w.info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
      w.format.format = SND_PCM_FORMAT_U8;
      break;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
      w.format.format = SND_PCM_FORMAT_S32_LE;
      break;
    default:
      w.format.format = SND_PCM_FORMAT_S16_LE;
  }
  w.format.channels = static_cast<unsigned>(w.info.channels);
  w.format.rate = static_cast<unsigned>(w.info.samplerate);
  return w;
}

// Decodes the file in chunks of fixed size (the header's lengths size nothing) and plays it.
void playWave(WaveFile& w, snd_pcm_t* pcm, std::stop_token stop) {
  WaveWriter writer(pcm, w.format, std::move(stop));
  const auto channels = static_cast<std::size_t>(w.info.channels);
  const std::size_t samples = static_cast<std::size_t>(kChunkFrames) * channels;
  // The buffer is sized for 4 bytes per sample, the widest output (S32_LE), so one buffer serves
  // every format.
  std::vector<unsigned char> bytes(samples * 4);
  // The staging buffer of shorts is needed only for the 8-bit path and stays empty otherwise.
  std::vector<short> shorts(w.format.format == SND_PCM_FORMAT_U8 ? samples : 0);
  for (;;) {
    sf_count_t frames = 0;
    switch (w.format.format) {
      case SND_PCM_FORMAT_U8:
        frames = sf_readf_short(w.file.get(), shorts.data(), kChunkFrames);
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * channels; ++i)
          bytes[i] = static_cast<unsigned char>((shorts[i] >> 8) + 128);
        break;
      case SND_PCM_FORMAT_S32_LE:
        frames = sf_readf_int(w.file.get(), reinterpret_cast<int*>(bytes.data()), kChunkFrames);
        break;
      default:
        frames = sf_readf_short(w.file.get(), reinterpret_cast<short*>(bytes.data()), kChunkFrames);
    }
    // The loop ends at the end of the file or on a read error, and a cut writer also ends it.
    // finish still runs in every case.
    if (frames <= 0) break;
    if (!writer.write(bytes.data(), static_cast<std::size_t>(frames))) break;
  }
  writer.finish();
}

// The one slot of background sound: the worker playing a WAV file, if any.
class BackgroundSlot {
 public:
  ~BackgroundSlot() { stop(); }

  void stop() {
    std::lock_guard lock(mutex_);
    // Assigning an empty jthread requests the stop and joins the old worker, so the PCM it owns is
    // closed before stop returns.
    worker_ = {};  // requests the stop and joins
  }

  void start(WaveFile wave, Pcm pcm) {
    std::lock_guard lock(mutex_);
    // The old worker is stopped and joined under the lock before the new one starts, so two
    // background sounds never hold the device at once.
    worker_ = {};
    // The lambda owns the file and the PCM, which close when the thread ends. The jthread passes
    // its stop token, so a stop request cuts the WaveWriter.
    worker_ = std::jthread([w = std::move(wave), p = std::move(pcm)](std::stop_token stop) mutable {
      playWave(w, p.get(), std::move(stop));
    });
  }

 private:
  std::mutex mutex_;
  std::jthread worker_;
};

BackgroundSlot& backgroundSlot() {
  static BackgroundSlot slot;
  return slot;
}

// ---- MIDI ----

struct FluidSettingsFree {
  void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct FluidSynthFree {
  void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct FluidPlayerFree {
  void operator()(fluid_player_t* p) const {
    // The player's thread is stopped and joined before the player is deleted, so it no longer
    // feeds the synthesiser.
    fluid_player_stop(p);
    fluid_player_join(p);
    delete_fluid_player(p);
  }
};
struct FluidDriverFree {
  void operator()(fluid_audio_driver_t* d) const { delete_fluid_audio_driver(d); }
};

// One MIDI file playing through the synthesiser; the members free in reverse order, the
// driver (the output) first.
struct MidiSession {
  std::string path;
  std::unique_ptr<fluid_settings_t, FluidSettingsFree> settings;
  std::unique_ptr<fluid_synth_t, FluidSynthFree> synth;
  std::unique_ptr<fluid_player_t, FluidPlayerFree> player;
  std::unique_ptr<fluid_audio_driver_t, FluidDriverFree> driver;

  // The explicit order releases the driver first, so nothing pulls audio from the synthesiser
  // while the player, synth and settings are freed.
  ~MidiSession() {
    driver.reset();
    player.reset();
    synth.reset();
    settings.reset();
  }
};

void quietFluidsynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Passing a null function for every level from PANIC to DBG silences all FluidSynth logging,
    // once per process.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
      fluid_set_log_function(level, nullptr, nullptr);
  });
}

std::unique_ptr<MidiSession> startMidi(const std::string& path) {
  quietFluidsynth();
  // Anything FluidSynth does not recognise as a MIDI file returns null without a beep here, and
  // the caller then beeps.
  if (!fluid_is_midifile(path.c_str())) return nullptr;
  // The synthesiser's own driver opens the PCM blocking; a probe that opens it non-blocking
  // first keeps a missing or busy device from hanging the call.
  if (!openPcm()) return nullptr;
  auto s = std::make_unique<MidiSession>();
  s->path = path;
  s->settings.reset(new_fluid_settings());
  if (!s->settings) return nullptr;
  fluid_settings_setstr(s->settings.get(), "audio.driver", "alsa");
  fluid_settings_setstr(s->settings.get(), "audio.alsa.device", audioDevice().c_str());
  // Memory locking is turned off.
  fluid_settings_setint(s->settings.get(), "synth.lock-memory", 0);
  s->synth.reset(new_fluid_synth(s->settings.get()));
  if (!s->synth) return nullptr;
  char* font = nullptr;
  // Without a configured default soundfont the synthesiser has no instruments, so the start fails.
  if (fluid_settings_dupstr(s->settings.get(), "synth.default-soundfont", &font) != FLUID_OK ||
      !font)
    return nullptr;
  // The final 1 resets the presets to the loaded font. Every early return frees the partly built
  // session in reverse member order.
  const int loaded = fluid_synth_sfload(s->synth.get(), font, 1);
  fluid_free(font);
  if (loaded == FLUID_FAILED) return nullptr;
  s->player.reset(new_fluid_player(s->synth.get()));
  if (!s->player || fluid_player_add(s->player.get(), path.c_str()) != FLUID_OK) return nullptr;
  // The driver starts pulling audio from the synthesiser once it is created, and play then starts
  // the file.
  s->driver.reset(new_fluid_audio_driver(s->settings.get(), s->synth.get()));
  if (!s->driver || fluid_player_play(s->player.get()) != FLUID_OK) return nullptr;
  return s;
}

std::mutex& midiMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<MidiSession>& midiSession() {
  static std::unique_ptr<MidiSession> session;
  return session;
}

// An error, such as either path being missing, yields false, so stopping a deleted file reports
// failure.
bool samePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

std::optional<std::string> ToneImage(std::int32_t Frequency, std::int32_t Duration,
                                     std::int32_t Volume) {
  // Frequency is otherwise unchecked: negative values pass and only invert the sine's phase.
  if (Frequency > 6615 || Duration < 0) return std::nullopt;
  // For example, Duration 1000 gives 1000 * 11025 / 1000 = 11025 samples. The 64-bit product
  // cannot overflow.
  const std::int64_t n = static_cast<std::int64_t>(Duration) * kToneRate / 1000;
  // The whole image, header included, must fit in the Integer range.
  if (n > std::numeric_limits<std::int32_t>::max() - static_cast<std::int64_t>(kToneHeader))
    return std::nullopt;
  const auto count = static_cast<std::uint32_t>(n);
  std::string image(kToneHeader + count, '\0');
  auto* p = reinterpret_cast<unsigned char*>(image.data());
  auto put32 = [&p](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<unsigned char>(v >> (8 * i));
  };
  auto put16 = [&p](std::uint16_t v) {
    *p++ = static_cast<unsigned char>(v);
    *p++ = static_cast<unsigned char>(v >> 8);
  };
  auto tag = [&p](const char(&t)[5]) {
    std::memcpy(p, t, 4);
    p += 4;
  };
  tag("RIFF");
  // The RIFF size counts everything after its own 8 bytes: 46 - 8 = 38 header bytes plus the
  // samples.
  put32(38 + count);
  tag("WAVE");
  tag("fmt ");
  put32(18);
  put16(1);  // PCM
  put16(1);  // one channel
  put32(kToneRate);
  put32(kToneRate);  // bytes per second: block size 1 * rate
  put16(1);          // block size
  put16(8);          // bits per sample
  put16(0);          // no extra format data
  tag("data");
  put32(count);
  // The cast takes Volume modulo 256, for example 300 gives 44 and -1 gives 255.
  const double volume = static_cast<std::uint8_t>(Volume);  // modulo 256
  // Each sample is trunc(sin(x) * volume) + 127 cut to 8 bits. With volume 100 a peak gives 227
  // and a trough gives 27, while volume 255 at a peak gives 382, stored as 126.
  for (std::uint32_t t = 0; t < count; ++t) {
    const double x = t * (2 * std::numbers::pi) * Frequency / kToneRate;
    // Beyond 2^63 the processor's sine gives up: it counts as 0.
    const double s = std::fabs(x) < 9.2233720368547758e18 ? std::sin(x) : 0.0;
    *p++ = static_cast<unsigned char>(static_cast<std::int64_t>(std::trunc(s * volume)) + 127);
  }
  return image;
}

std::int32_t PlaySound(std::int32_t Frequency, std::int32_t Duration, std::int32_t Volume) {
  const std::optional<std::string> image = ToneImage(Frequency, Duration, Volume);
  if (!image) return 0;
  // The background WAV file is stopped first so that its PCM is closed before the tone opens the
  // device.
  backgroundSlot().stop();
  const Pcm pcm = openPcm();
  if (!pcm) return 0;
  const WaveFormat format;  // 8-bit mono at 11025 Hz
  const std::size_t count = image->size() - kToneHeader;
  // A zero-length tone skips the device setup and returns 0. If configure fails, nothing sounds
  // but the count is still returned.
  if (count > 0 && configure(pcm.get(), format)) {
    WaveWriter writer(pcm.get(), format);
    writer.write(reinterpret_cast<const unsigned char*>(image->data()) + kToneHeader, count);
    writer.finish();
  }
  return static_cast<std::int32_t>(count);
}

bool PlayWAVfromFile(std::string_view FileNameWAV, bool YesAsync) {
  // The existence check uses the name as given, and decoding uses its system path from osPath.
  const std::string path = osPath(FileNameWAV);
  std::optional<WaveFile> wave;
  if (isRegularFile(FileNameWAV)) wave = openWave(path);
  if (!wave) {
    defaultBeep();
    return false;
  }
  backgroundSlot().stop();
  Pcm pcm = openPcm();
  if (!pcm || !configure(pcm.get(), wave->format)) {
    defaultBeep();
    return false;
  }
  // For background play the file and PCM move into the slot's worker. Otherwise the call blocks
  // until the sound ends or is dropped.
  if (YesAsync)
    backgroundSlot().start(std::move(*wave), std::move(pcm));
  else
    playWave(*wave, pcm.get(), {});
  return true;
}

bool PlayMIDIfromFile(std::string_view FileNameMIDI, bool Play) {
  const std::string name = AllTrim(FileNameMIDI);
  const std::string path = osPath(name);
  // A missing file returns false before the lock, with no beep and no change to a playing session.
  if (!isRegularFile(name)) return false;
  std::lock_guard lock(midiMutex());
  std::unique_ptr<MidiSession>& session = midiSession();
  if (!Play) {
    // A stop applies only to the file that plays, compared by filesystem identity rather than by
    // text. Any other name leaves that session playing.
    if (!session || !samePath(session->path, path)) return false;
    session.reset();
    return true;
  }
  // The old session is freed before the new one starts, so a failed start also leaves nothing
  // playing.
  session.reset();  // one file at a time
  session = startMidi(path);
  if (!session) {
    defaultBeep();
    return false;
  }
  return true;
}

void StopAllSounds() {
  // The background WAV file is stopped first, then the MIDI session under its mutex; each stop
  // waits until its output is closed.
  backgroundSlot().stop();
  std::lock_guard lock(midiMutex());
  midiSession().reset();
}

}  // namespace kv::lib
