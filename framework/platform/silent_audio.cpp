// The audio driver used when there is no output device: nothing is heard, but a voice plays
// for as long as its sound lasts (or forever when looping), so channel states behave.
#include <chrono>

#include "framework/platform/audio_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

class SilentVoice : public AudioVoice {
 public:
  SilentVoice(double seconds, bool loop) : length_(seconds), loop_(loop) {}
  void Resume() override {
    if (stopped_ || running_) return;
    running_ = true;
    started_ = Clock::now();
  }
  void Pause() override {
    if (!running_) return;
    played_ += Elapsed();
    running_ = false;
  }
  void Stop() override {
    running_ = false;
    stopped_ = true;
  }
  void SetVolume(float volume) override { volume_ = volume; }
  float Volume() override { return volume_; }
  bool Playing() override { return running_ && (loop_ || played_ + Elapsed() < length_); }
  bool Looping() const override { return loop_; }

 private:
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
  double length_, played_ = 0;
  float volume_ = 1;
  bool loop_, running_ = false, stopped_ = false;
  Clock::time_point started_;
};

class SilentDriver : public AudioDriver {
 public:
  bool IsDevice() const override { return false; }
  std::shared_ptr<AudioBuffer> CreateBuffer(const std::shared_ptr<const SoundData>&) override {
    return std::make_shared<AudioBuffer>();
  }
  std::unique_ptr<AudioVoice> CreateVoice(const std::shared_ptr<AudioBuffer>&,
                                          const std::shared_ptr<const SoundData>& data, bool loop) override {
    return std::make_unique<SilentVoice>(data->Seconds(), loop);
  }
};

}  // namespace

std::unique_ptr<AudioDriver> CreateSilentDriver() { return std::make_unique<SilentDriver>(); }
