// Sound of the function library: a sine tone synthesised as a WAV image in memory, WAV files
// played synchronously or in the background, MIDI files started and stopped.
//
// Output goes to the ALSA PCM named by the environment variable KVORAN_AUDIO_DEVICE
// ("default" when unset: the desktop's sound server). The PCM is opened non-blocking; a PCM
// that does not open is "no wave-output device". Synchronous sound blocks the caller for its
// length and is dropped when it has not drained by its length plus 2 s.
//
// There is one sound slot: a tone or a WAV file stops a WAV file playing in the background.
// MIDI plays apart from it, one file at a time. Failures of PlayWAVfromFile and of starting a
// MIDI file sound the default beep (platform/event_sound.h).
//
//   ToneImage(440, 1000, 100)->size() == 11071
//   PlaySound(440, 1000, 100) == 11025           // after a second of sound
//   PlayWAVfromFile("ring.wav", true)            // returns at once
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::lib {

// The in-memory WAV image of a tone: 8-bit mono PCM at 11025 samples per second, a 46-byte
// header (a format record of 18 bytes) and N = Duration * 11025 / 1000 samples
// Trunc(sin(t * 2 pi * Frequency / 11025) * Volume) + 127, each cut to its low 8 bits; Volume
// is taken modulo 256. nullopt when the tone is not played: Frequency above 6615, a negative
// Duration, or an N beyond the Integer range.
std::optional<std::string> ToneImage(std::int32_t Frequency, std::int32_t Duration,
                                     std::int32_t Volume);

// Plays the tone and returns N after it has sounded; 0 when there is no wave-output device or
// ToneImage gives nothing.
std::int32_t PlaySound(std::int32_t Frequency, std::int32_t Duration, std::int32_t Volume);

// Plays a WAV file (any format libsndfile decodes: PCM, float, A-law, mu-law, ADPCM), in the
// background when YesAsync, else to its end. False, with the default beep, when there is no
// wave-output device or the file is missing or does not decode.
bool PlayWAVfromFile(std::string_view FileNameWAV, bool YesAsync);

// Starts (Play) or stops the MIDI file of that name (trimmed of blanks); starting a file stops
// the one playing. True when the play or the stop was carried out. A missing file or a stop
// of a file that does not play gives false; a file the synthesiser refuses or no output
// device gives false with the default beep.
bool PlayMIDIfromFile(std::string_view FileNameMIDI, bool Play);

// Stops every sound (the background WAV and the MIDI file) and waits for the output to close.
void StopAllSounds();

}  // namespace kv::lib
