// Sounds and channels over the audio driver, with a silent fallback.
#include "framework/audio.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/platform/audio_driver.h"
#include "framework/stream.h"

namespace {

// Driver is the open device, or null while none is open; epoch counts openings; orphans keeps the
// voices of channels released mid-play so those sounds can finish.
struct AudioState {
  std::unique_ptr<AudioDriver> driver;
  unsigned epoch = 0;
  std::vector<std::unique_ptr<AudioVoice>> orphans;  // sounds playing on after their channel went
};

// Allocated once and never destroyed, so CloseAudio, registered with atexit, still finds the state
// at exit.
AudioState& State() {
  static auto* s = new AudioState;
  return *s;
}

// Opens on first use: the OpenAL driver first, the silent driver if that fails. Each opening
// raises the epoch, which marks buffers from an earlier opening as stale.
AudioDriver& Driver() {
  auto& s = State();
  if (!s.driver) {
    // The static makes the atexit registration happen once, even if the device is closed and
    // opened again.
    static const bool registered = std::atexit(CloseAudio) == 0;  // the device shuts down at exit
    (void)registered;
    s.driver = OpenOpenALDriver();
    if (!s.driver) s.driver = CreateSilentDriver();
    ++s.epoch;
  }
  return *s.driver;
}

// Keeps orphans only while they still play; runs on every new channel.
void ReapOrphans() {
  auto& o = State().orphans;
  o.erase(std::remove_if(o.begin(), o.end(), [](const auto& v) { return !v->Playing(); }), o.end());
}

TChannelPtr MakeChannel(const TSoundPtr& sound) {
  if (!sound || !sound->data) return nullptr;
  ReapOrphans();
  AudioDriver& d = Driver();
  // A buffer from another epoch belongs to a closed device, so it is made again for this one.
  if (!sound->buffer || sound->buffer_epoch != State().epoch) {
    sound->buffer = d.CreateBuffer(sound->data);
    sound->buffer_epoch = State().epoch;
  }
  if (!sound->buffer) return nullptr;
  auto channel = std::make_shared<TChannel>();
  channel->voice = d.CreateVoice(sound->buffer, sound->data, sound->loop);
  if (!channel->voice) return nullptr;
  return channel;
}

}  // namespace

// A voice that is looping or has stopped dies with the channel; a playing non-looping one moves to
// orphans.
TChannel::~TChannel() {
  if (!voice) return;
  if (!voice->Looping() && voice->Playing()) State().orphans.push_back(std::move(voice));
}

TSoundPtr LoadSoundFromMemory(std::span<const uint8_t> bytes, int flags) {
  std::shared_ptr<SoundData> data = DecodeOggVorbis(bytes);
  if (!data) return nullptr;
  auto sound = std::make_shared<TSound>();
  sound->data = std::move(data);
  sound->loop = (flags & SOUND_LOOP) != 0;
  return sound;
}

TSoundPtr LoadSound(const std::string& path, int flags) {
  TStreamPtr s = OpenFileForReading(path);
  if (!s) return nullptr;
  try {
    const std::string bytes = StreamReadString(s, s->Size());
    return LoadSoundFromMemory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, flags);
  } catch (const RuntimeError&) {
    return nullptr;
  }
}

double SoundLength(const TSoundPtr& sound) { return sound && sound->data ? sound->data->Seconds() : 0; }

TChannelPtr CueSound(const TSoundPtr& sound) { return MakeChannel(sound); }

TChannelPtr PlaySound(const TSoundPtr& sound) {
  TChannelPtr c = MakeChannel(sound);
  // Channels come back paused (CueSound returns them as they are), so PlaySound starts the voice
  // here.
  if (c) c->voice->Resume();
  return c;
}

void SetChannelVolume(const TChannelPtr& c, float volume) {
  // Negative volumes clamp to 0; there is no upper clamp.
  if (c && c->voice) c->voice->SetVolume(std::max(volume, 0.0f));
}
void PauseChannel(const TChannelPtr& c) {
  if (c && c->voice) c->voice->Pause();
}
void ResumeChannel(const TChannelPtr& c) {
  if (c && c->voice) c->voice->Resume();
}
void StopChannel(const TChannelPtr& c) {
  if (c && c->voice) c->voice->Stop();
}
bool ChannelPlaying(const TChannelPtr& c) { return c && c->voice && c->voice->Playing(); }

// Only reports the state; unlike the other calls it never opens the device.
bool AudioDeviceOpen() { return State().driver && State().driver->IsDevice(); }

// The orphans go first, before the driver their voices play on. The epoch is kept, so the next
// opening gets a new one.
void CloseAudio() {
  auto& s = State();
  s.orphans.clear();
  s.driver.reset();
}

void InitOggLoaderModule() { InitRuntimeModule(); }
void InitDirectSoundModule() { InitRuntimeModule(); }
