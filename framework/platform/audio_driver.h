// The seam between the sound module and the audio output: one driver per library (OpenAL Soft)
// plus a silent driver that keeps channel states without a device.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SoundData {
  std::vector<int16_t> pcm;  // interleaved
  int channels = 1;
  int rate = 44100;
  double Seconds() const { return rate > 0 && channels > 0 ? double(pcm.size()) / channels / rate : 0; }
};

class AudioBuffer {
 public:
  virtual ~AudioBuffer() = default;
};

class AudioVoice {
 public:
  virtual ~AudioVoice() = default;
  virtual void Resume() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void SetVolume(float volume) = 0;
  virtual float Volume() = 0;  // the volume last set (1 until then)
  virtual bool Playing() = 0;
  virtual bool Looping() const = 0;
};

class AudioDriver {
 public:
  virtual ~AudioDriver() = default;
  virtual bool IsDevice() const = 0;
  virtual std::shared_ptr<AudioBuffer> CreateBuffer(const std::shared_ptr<const SoundData>& data) = 0;
  // A paused voice over the buffer.
  virtual std::unique_ptr<AudioVoice> CreateVoice(const std::shared_ptr<AudioBuffer>& buffer,
                                                  const std::shared_ptr<const SoundData>& data, bool loop) = 0;
};

std::unique_ptr<AudioDriver> OpenOpenALDriver();  // null without a device
std::unique_ptr<AudioDriver> CreateSilentDriver();

// Ogg Vorbis decoding; null for anything it cannot read.
std::shared_ptr<SoundData> DecodeOggVorbis(std::span<const uint8_t> bytes);
