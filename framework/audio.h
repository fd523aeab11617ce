// Sounds and channels. Sounds load from Ogg Vorbis files (decoded to 16-bit PCM); a channel
// plays one sound, with volume, pause, resume and stop. The output device opens on first use;
// with no device the program runs silently and channels keep their states as if they played.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "framework/runtime.h"

constexpr int SOUND_LOOP = 1;

struct SoundData;
class AudioBuffer;
class AudioVoice;

class TSound : public Object {
 public:
  std::shared_ptr<const SoundData> data;
  bool loop = false;
  std::shared_ptr<AudioBuffer> buffer;  // the device's copy, made on first play
  unsigned buffer_epoch = 0;            // the device opening that made it
};
using TSoundPtr = std::shared_ptr<TSound>;

class TChannel : public Object {
 public:
  ~TChannel() override;
  std::unique_ptr<AudioVoice> voice;
};
using TChannelPtr = std::shared_ptr<TChannel>;

// Loads an Ogg Vorbis file (mono or stereo); flags SOUND_LOOP make it loop. No object when the
// file does not open or does not decode.
TSoundPtr LoadSound(const std::string& path, int flags = 0);
TSoundPtr LoadSoundFromMemory(std::span<const uint8_t> bytes, int flags = 0);
double SoundLength(const TSoundPtr& sound);  // seconds

// A channel with the sound ready to play, paused: ResumeChannel starts it.
TChannelPtr CueSound(const TSoundPtr& sound);
// A channel playing the sound. Dropping the last reference to a channel lets a non-looping
// sound play to its end; a looping one stops.
TChannelPtr PlaySound(const TSoundPtr& sound);
void SetChannelVolume(const TChannelPtr& channel, float volume);  // 0 silent, 1 full
void PauseChannel(const TChannelPtr& channel);
void ResumeChannel(const TChannelPtr& channel);
void StopChannel(const TChannelPtr& channel);  // for good: resuming does not restart it
bool ChannelPlaying(const TChannelPtr& channel);  // playing now (not paused, stopped or ended)

// True when a real output device is open (after the first sound call).
bool AudioDeviceOpen();
// Closes the output device; the next sound call opens it again. Runs at exit too.
void CloseAudio();
