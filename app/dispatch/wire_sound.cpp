// Sound: the tone, WAV files and MIDI files.
#include <algorithm>

#include "app/dispatch/binding_table.h"
#include "library/desktop/sound.h"

namespace kv::app {

using namespace args;

void wireSoundFunctions(BindingTable& t) {
  // Scripts cannot ask for a distorted tone: the volume is clamped to 0..127.
  t.add("PlaySound", bind([](int Frequency, int Duration, int Volume) {
          return lib::PlaySound(Frequency, Duration, std::clamp(Volume, 0, 127));
        }));
  t.add("PlayWAVfromFile", bind([](Trimmed FileNameWAV, int YesAsync) {
          return lib::PlayWAVfromFile(FileNameWAV, YesAsync > 0);
        }));
  t.add("PlayMIDIfromFile", bind([](Trimmed FileNameMIDI, int What) {
          return lib::PlayMIDIfromFile(FileNameMIDI, What > 0);
        }));
}

}  // namespace kv::app
