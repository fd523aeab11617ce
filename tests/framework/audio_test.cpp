// Sounds and channels: Ogg Vorbis decoding, the silent driver's channel states, and the real
// OpenAL output written by its wave-file backend (a looping tone at full and half volume, paused,
// resumed and stopped, measured in the written file).
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "framework/audio.h"
#include "framework/platform/audio_driver.h"
#include "framework/timer.h"
#include "support/process_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An Ogg Vorbis tone: a sine of the given amplitude (0 to 1), 441 Hz, at 44.1 kHz.
Bytes EncodeTone(double seconds, int channels, double amplitude) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, 44100, 0.6f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  Bytes out;
  auto put = [&](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) put(page);
  const int frames = static_cast<int>(seconds * 44100);
  for (int done = 0; done <= frames;) {
    const int n = std::min(1024, frames - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buf[c][i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 441.0 * (done + i) / 44100.0));
    }
    vorbis_analysis_wrote(&vd, n);
    done += n > 0 ? n : 1;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &page)) put(page);
      }
    }
  }
  while (ogg_stream_flush(&os, &page)) put(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A file of the test process's own folder, which a death-test child shares (ProcessFolder).
std::string TempPath(const std::string& name) {
  return (testfiles::ProcessFolder() / ("framework_audio_" + name)).string();
}

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TSoundPtr Load(const Bytes& b, int flags = 0) { return LoadSoundFromMemory({b.data(), b.size()}, flags); }

TEST(Sound, DecodesOggVorbis) {
  const struct { int channels; double seconds; } cases[] = {{1, 0.5}, {2, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    TSoundPtr s = Load(EncodeTone(c.seconds, c.channels, 0.5));
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(SoundLength(s), c.seconds, 0.01);
    int16_t peak = 0;
    for (int16_t v : s->data->pcm) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_NEAR(peak, 16384, 1600);  // amplitude 0.5, within the codec's loss
    EXPECT_FALSE(s->loop);
  }
  EXPECT_TRUE(Load(EncodeTone(0.1, 1, 0.5), SOUND_LOOP)->loop);
}

TEST(Sound, DamagedFilesGiveNoSound) {
  const Bytes good = EncodeTone(0.2, 1, 0.5);
  const struct { const char* what; Bytes bytes; } cases[] = {
      {"empty", {}},
      {"garbage", Bytes(500, 0x4F)},
      {"headers cut short", Bytes(good.begin(), good.begin() + 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes), nullptr);
  }
  EXPECT_EQ(LoadSound("no/such/sound.ogg"), nullptr);
  // A file cut in the middle of its audio keeps what decodes, or gives nothing; never a fault.
  for (size_t n = good.size() / 2; n < good.size(); n += 97) {
    TSoundPtr s = Load(Bytes(good.begin(), good.begin() + n));
    if (s) {
      EXPECT_LE(SoundLength(s), 0.21);
    }
  }
}

// Runs in the child process: the channel states without a device; returns the failures.
int SilentScenario(const std::string& path) {
  setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  int failures = 0;
  auto check = [&](bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "failed: %s\n", what), ++failures;
  };
  TSoundPtr shot = LoadSound(path), loop = LoadSound(path, SOUND_LOOP);
  check(shot && loop, "loads");
  TChannelPtr c = CueSound(loop);
  check(!AudioDeviceOpen(), "no device");
  check(c && !ChannelPlaying(c), "cued channel waits");
  ResumeChannel(c);
  check(ChannelPlaying(c), "resumed channel plays");
  check(c->voice->Volume() == 1, "full volume until set");
  SetChannelVolume(c, -1);
  check(c->voice->Volume() == 0, "a negative volume is silence");
  SetChannelVolume(c, 0.5f);
  check(c->voice->Volume() == 0.5f, "the volume set is read back");
  PauseChannel(c);
  check(!ChannelPlaying(c), "paused");
  ResumeChannel(c);
  Delay(1200);
  check(ChannelPlaying(c), "a looping sound plays past its length");
  StopChannel(c);
  check(!ChannelPlaying(c), "stopped");
  ResumeChannel(c);
  check(!ChannelPlaying(c), "a stopped channel stays stopped");
  TChannelPtr once = PlaySound(shot);
  check(ChannelPlaying(once), "played at once");
  Delay(1200);
  check(!ChannelPlaying(once), "a single shot ends with its sound");
  return failures;
}

// The channel states without a device, in a fresh process whose audio library finds no driver.
TEST(SoundDeathTest, ChannelsBehaveWithoutADevice) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = TempPath("silent.ogg");
  WriteFile(path, EncodeTone(1.0, 1, 0.5));  // long enough that a slow machine sees it play
  EXPECT_EXIT(std::exit(SilentScenario(path)), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(path);
}

struct Wave {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

Wave ReadWave(const std::string& path) {
  Wave w;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, &b[at], 4); return v; };
  auto u16 = [&](size_t at) { uint16_t v; std::memcpy(&v, &b[at], 2); return v; };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      w.channels = u16(at + 10), w.rate = static_cast<int>(u32(at + 12)), w.bits = u16(at + 22);
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      const size_t n = (b.size() - at - 8) / 2;  // to the end: the size may not be final
      w.samples.resize(n);
      std::memcpy(w.samples.data(), &b[at + 8], n * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

// Runs in the child process: plays the tone through the wave writer; returns the failures.
int WaveScenario(const std::string& conf, const std::string& ogg) {
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  TSoundPtr tone = LoadSound(ogg, SOUND_LOOP);
  TChannelPtr c = CueSound(tone);
  int failures = !tone || !c || !AudioDeviceOpen() || ChannelPlaying(c);
  SetChannelVolume(c, 1.0f);
  ResumeChannel(c);
  failures += !ChannelPlaying(c);
  Delay(1000);
  SetChannelVolume(c, 0.5f);
  failures += c->voice->Volume() != 0.5f;
  Delay(1000);
  PauseChannel(c);
  failures += ChannelPlaying(c);
  Delay(1000);
  ResumeChannel(c);
  failures += !ChannelPlaying(c);
  Delay(1000);
  StopChannel(c);
  failures += ChannelPlaying(c);
  Delay(1000);
  CloseAudio();
  return failures;
}

// The real device, through OpenAL's wave-file writer. The program runs in a fresh process; this
// one then reads the file it wrote and follows the loudness in 50 ms blocks.
TEST(SoundDeathTest, WaveOutputFollowsVolumePauseAndStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string ogg = TempPath("tone.ogg"), wav = TempPath("out.wav"), conf = TempPath("alsoft.conf");
  WriteFile(ogg, EncodeTone(0.5, 1, 0.5));
  std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
                         "output-limiter=false\ndither=false\nhrtf=false\n[wave]\nfile=" << wav << "\n";
  std::filesystem::remove(wav);
  EXPECT_EXIT(std::exit(WaveScenario(conf, ogg)), ::testing::ExitedWithCode(0), "");
  const Wave w = ReadWave(wav);
  ASSERT_EQ(w.bits, 16);
  ASSERT_GT(w.channels, 0);
  const size_t block = static_cast<size_t>(w.rate / 20) * w.channels;
  std::vector<double> rms;
  for (size_t at = 0; at + block <= w.samples.size(); at += block) {
    double sum = 0;
    for (size_t i = at; i < at + block; ++i) sum += double(w.samples[i]) * w.samples[i];
    rms.push_back(std::sqrt(sum / double(block)));
  }
  ASSERT_GT(rms.size(), 40u) << "the writer ran in real time for the whole run";
  const double full = *std::max_element(rms.begin(), rms.end());
  ASSERT_GT(full, 1000) << "the tone was heard";
  // Each block is full, half, silent or in between (a change inside the block). A block where
  // the tone starts can read as any level below full (a quarter of it full reads as half), so
  // only stretches of three blocks or more count: each state lasts a second, twenty blocks.
  std::string kinds;
  for (double r : rms)
    kinds += r > full * 0.85 ? 'F' : std::abs(r - full / 2) < full * 0.07 ? 'H' : r < full * 0.01 ? 'S' : '?';
  std::string runs;
  int half_blocks = 0;
  for (size_t at = 0; at < kinds.size();) {
    size_t end = at;
    while (end < kinds.size() && kinds[end] == kinds[at]) ++end;
    const char k = kinds[at];
    if (k != '?' && end - at >= 3) {
      half_blocks += k == 'H' ? static_cast<int>(end - at) : 0;
      if (runs.empty() || runs.back() != k) runs += k;
    }
    at = end;
  }
  if (!runs.empty() && runs.front() == 'S') runs.erase(0, 1);  // the device may start first
  EXPECT_EQ(runs, "FHSHS") << "loudness runs over the file, block by block: " << kinds;
  EXPECT_GE(half_blocks, 10) << "half volume over two stretches of a second";
  for (const auto& p : {ogg, wav, conf}) std::filesystem::remove(p);
}

}  // namespace
