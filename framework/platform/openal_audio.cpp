// The audio driver over OpenAL: one buffer per sound, one source per channel. Sources sit at
// the listener (relative, no distance attenuation), so a channel's volume is its gain alone.
#include <AL/al.h>
#include <AL/alc.h>

#include "framework/platform/audio_driver.h"

namespace {

class AlBuffer : public AudioBuffer {
 public:
  // Stays 0 unless alGenBuffers fills it, and the destructor deletes only a non-zero id.
  ALuint id = 0;
  ~AlBuffer() override {
    if (id) alDeleteBuffers(1, &id);
  }
};

class AlVoice : public AudioVoice {
 public:
  // Holds the buffer so it outlives the source reading it; the source is left unplayed.
  AlVoice(std::shared_ptr<AlBuffer> buffer, bool loop) : buffer_(std::move(buffer)), loop_(loop) {
    alGenSources(1, &source_);
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    // Rolloff 0 on a relative source at the origin leaves gain as the only level control.
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0);
    alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_->id));
  }
  ~AlVoice() override {
    alSourceStop(source_);
    alDeleteSources(1, &source_);
  }
  // A failed alGenSources leaves source_ at 0, which is not a source.
  bool Valid() const { return alIsSource(source_); }
  void Resume() override {
    // After Stop the voice never plays again; a new or paused voice starts or continues.
    if (!stopped_ && State() != AL_PLAYING) alSourcePlay(source_);
  }
  void Pause() override {
    if (State() == AL_PLAYING) alSourcePause(source_);
  }
  void Stop() override {
    alSourceStop(source_);
    stopped_ = true;
  }
  void SetVolume(float volume) override { alSourcef(source_, AL_GAIN, volume); }
  float Volume() override {
    // Stays 1 if the query fails.
    ALfloat gain = 1;
    alGetSourcef(source_, AL_GAIN, &gain);
    return gain;
  }
  bool Playing() override { return State() == AL_PLAYING; }
  bool Looping() const override { return loop_; }

 private:
  ALint State() const {
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state;
  }
  std::shared_ptr<AlBuffer> buffer_;
  ALuint source_ = 0;
  bool loop_, stopped_ = false;
};

class AlDriver : public AudioDriver {
 public:
  AlDriver(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
  ~AlDriver() override {
    // The context stops being current before it is destroyed, and the device is closed last.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }
  bool IsDevice() const override { return true; }
  std::shared_ptr<AudioBuffer> CreateBuffer(const std::shared_ptr<const SoundData>& data) override {
    auto b = std::make_shared<AlBuffer>();
    // Clears any earlier error, so the check below sees only this buffer's.
    alGetError();
    alGenBuffers(1, &b->id);
    // Two channels give stereo; any other count is treated as mono.
    const ALenum format = data->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(b->id, format, data->pcm.data(), static_cast<ALsizei>(data->pcm.size() * sizeof(int16_t)), data->rate);
    // On failure the AlBuffer destructor deletes the generated name.
    if (alGetError() != AL_NO_ERROR) return nullptr;
    return b;
  }
  std::unique_ptr<AudioVoice> CreateVoice(const std::shared_ptr<AudioBuffer>& buffer,
                                          const std::shared_ptr<const SoundData>&, bool loop) override {
    // The buffer must have come from this driver's CreateBuffer.
    auto al = std::static_pointer_cast<AlBuffer>(buffer);
    auto v = std::make_unique<AlVoice>(al, loop);
    if (!v->Valid()) return nullptr;  // out of sources
    return v;
  }

 private:
  ALCdevice* device_;
  ALCcontext* context_;
};

}  // namespace

std::unique_ptr<AudioDriver> OpenOpenALDriver() {
  // Opens the default output device.
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  ALCcontext* context = alcCreateContext(device, nullptr);
  // On failure, undoes whatever was opened.
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<AlDriver>(device, context);
}
