// Sounds of the castle, synthesised from noise and simple oscillators and encoded as Ogg Vorbis.
// Loops are made seamless by running the generator past the loop's end and blending that tail into
// the start.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "builder.h"

namespace assets {
namespace {

// Sample rate for every generated sound and for the encoder; Samples turns seconds into counts at
// this rate.
constexpr int kRate = 44100;
constexpr float kPi = 3.14159265358979f;

using Channel = std::vector<float>;

std::vector<uint8_t> EncodeOgg(const std::vector<Channel>& ch, int serial) {
  // Expects at least one channel, all as long as the first; samples are clamped to -1..1 as they
  // are fed.
  const int channels = static_cast<int>(ch.size());
  const size_t frames = ch[0].size();
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Variable bit rate at quality 0.4.
  if (vorbis_encode_init_vbr(&vi, channels, kRate, 0.4f) != 0) throw std::runtime_error("vorbis encoder set-up failed");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "castle1");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  std::vector<uint8_t> out;
  auto emit = [&](const ogg_page& pg) {
    out.insert(out.end(), pg.header, pg.header + pg.header_len);
    out.insert(out.end(), pg.body, pg.body + pg.body_len);
  };
  ogg_packet h0, h1, h2;
  vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
  ogg_stream_packetin(&os, &h0);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  // Flushing after the three header packets puts them on pages of their own ahead of any audio, as
  // Ogg Vorbis streams require.
  ogg_page pg;
  while (ogg_stream_flush(&os, &pg) != 0) emit(pg);
  auto drain = [&] {
    // Takes each block the encoder has ready, turns it into packets and writes out every page that
    // fills.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &pg) != 0) emit(pg);
      }
    }
  };
  const size_t chunk = 4096;
  // Feeds the encoder 4096 frames at a time, draining after each.
  for (size_t pos = 0; pos < frames; pos += chunk) {
    size_t n = std::min(chunk, frames - pos);
    float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (int c = 0; c < channels; ++c) {
      for (size_t i = 0; i < n; ++i) buf[c][i] = std::clamp(ch[c][pos + i], -1.0f, 1.0f);
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
  }
  // A zero-length write marks the end of the stream so the last blocks are released; the final
  // flush writes the partly filled last page.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &pg) != 0) emit(pg);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Filters (audio-cookbook biquads and one-pole sections).
struct Biquad {
  // Coefficients are stored divided by a0 so Run needs no division; x1, x2, y1, y2 hold the last
  // two inputs and outputs.
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void Set(int type, float freq, float q) {
    // Frequency is clamped to 10..19845 Hz, 0.45 of the rate, below the Nyquist limit. Set leaves
    // the history alone, so Wind and Whoosh retune running filters without a reset.
    float w = 2 * kPi * std::clamp(freq, 10.0f, kRate * 0.45f) / kRate, c = std::cos(w), s = std::sin(w);
    float alpha = s / (2 * q), a0;
    if (type == 0) {  // low pass
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    } else if (type == 1) {  // high pass
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    } else {  // band pass, unit peak
      b0 = alpha, b1 = 0, b2 = -alpha;
    }
    a0 = 1 + alpha;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
  }
  float Run(float x) {
    float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};
Biquad Make(int type, float freq, float q) {
  Biquad b;
  b.Set(type, freq, q);
  return b;
}

struct OnePole {
  float a, y = 0;
  // Smoothing factor from the cutoff: 100 Hz gives a = 1 - exp(-0.01425), about 0.0141.
  explicit OnePole(float freq) : a(1 - std::exp(-2 * kPi * freq / kRate)) {}
  float Low(float x) { return y += a * (x - y); }
};

// Truncates: 0.1 s is 4410 samples.
size_t Samples(float seconds) { return static_cast<size_t>(seconds * kRate); }

// Generator for a loop: produce `seconds` plus a blend tail, then fold the tail into the start.
Channel Loop(float seconds, float blend, const std::function<float(size_t)>& gen) {
  // gen is called once for each index from 0 to n + x - 1 in order, which the stateful generators
  // rely on.
  size_t n = Samples(seconds), x = Samples(blend);
  Channel raw(n + x);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = gen(i);
  Channel out(raw.begin(), raw.begin() + static_cast<long>(n));
  for (size_t i = 0; i < x; ++i) {
    float t = static_cast<float>(i) / x;
    // Equal-power crossfade of the tail into the start: at i = 0 the sample is raw[n], the one
    // that would follow the last kept sample, so the loop wraps without a jump. Example: 6 s with
    // a 1 s blend generates 308700 samples, keeps 264600 and blends the first 44100.
    out[i] = raw[n + i] * std::cos(t * kPi / 2) + raw[i] * std::sin(t * kPi / 2);
  }
  return out;
}

void Normalise(std::vector<Channel>& ch, float peak) {
  // Starts above zero so a silent sound is not divided by zero; one factor for all channels keeps
  // the stereo balance. Example: peak 0.8 and a largest sample of 2 scale everything by 0.4.
  float m = 1e-6f;
  for (auto& c : ch)
    for (float v : c) m = std::max(m, std::fabs(v));
  for (auto& c : ch)
    for (float& v : c) v *= peak / m;
}

// A small room of stone: four combs and two all-pass stages.
Channel Reverb(const Channel& in, float mix, float size, float tail_seconds) {
  // The output is longer than the input by the tail, fed with silence.
  Channel out(in.size() + Samples(tail_seconds), 0.0f);
  const int comb_len[4] = {1557, 1617, 1491, 1422}, ap_len[2] = {225, 556};
  std::vector<Channel> comb(4), ap(2);
  size_t ci[4] = {0, 0, 0, 0}, ai[2] = {0, 0};
  float damp[4] = {0, 0, 0, 0};
  // Comb lengths scale with size: 0.9 turns 1557 into 1401 samples, about 32 ms.
  for (int k = 0; k < 4; ++k) comb[k].assign(static_cast<size_t>(comb_len[k] * size), 0.0f);
  for (int k = 0; k < 2; ++k) ap[k].assign(static_cast<size_t>(ap_len[k]), 0.0f);
  for (size_t i = 0; i < out.size(); ++i) {
    float x = i < in.size() ? in[i] : 0.0f;
    float acc = 0;
    for (int k = 0; k < 4; ++k) {
      float y = comb[k][ci[k]];
      // Each comb low-passes its output before feeding it back at 0.84, so highs die faster than
      // lows; the input is quartered across the four combs.
      damp[k] = y * 0.7f + damp[k] * 0.3f;
      comb[k][ci[k]] = x * 0.25f + damp[k] * 0.84f;
      ci[k] = (ci[k] + 1) % comb[k].size();
      acc += y;
    }
    for (int k = 0; k < 2; ++k) {
      float b = ap[k][ai[k]];
      ap[k][ai[k]] = acc + b * 0.5f;
      // All-pass stage with gain 0.5, smearing the summed combs.
      acc = b - acc * 0.5f;
      ai[k] = (ai[k] + 1) % ap[k].size();
    }
    // The dry signal passes at full level and the wet is added by mix.
    out[i] = x + acc * mix;
  }
  return out;
}

void FadeEdges(Channel& c, float in_s, float out_s) {
  size_t a = Samples(in_s), b = Samples(out_s);
  // Linear ramps in and out; the out ramp counts from the end so the last sample is zero, and both
  // stop at the channel's length.
  for (size_t i = 0; i < a && i < c.size(); ++i) c[i] *= static_cast<float>(i) / a;
  for (size_t i = 0; i < b && i < c.size(); ++i) c[c.size() - 1 - i] *= static_cast<float>(i) / b;
}

// Thunder: an optional close crack, then rolls of low rumble that fade away.
Channel Thunder(uint32_t seed, float seconds, float crack) {
  Rng rng(seed);
  size_t n = Samples(seconds);
  Channel c(n);
  struct Roll {
    float at, width, gain;
  };
  std::vector<Roll> rolls;
  int count = rng.Int(4, 8);
  for (int i = 0; i < count; ++i) {
    // Roll times skew toward the start (power 1.6) within the first 60% of the sound, and later
    // rolls are quieter.
    float at = 0.05f + std::pow(rng.Uniform(), 1.6f) * seconds * 0.6f;
    rolls.push_back({at, rng.Range(0.3f, 1.4f), rng.Range(0.4f, 1.0f) * std::exp(-at / (seconds * 0.35f))});
  }
  Biquad lp = Make(0, 180 + 120 * rng.Uniform(), 0.7f), lp2 = Make(0, 700, 0.7f), hp = Make(1, 25, 0.7f);
  Biquad crack_bp = Make(0, 5000, 0.6f);
  float brown = 0, brown2 = 0;
  std::vector<float> crack_times;
  // Three cracks about 0.02, 0.08 and 0.14 s in, each delayed by up to 0.05 s more.
  for (int i = 0; i < 3; ++i) crack_times.push_back(0.02f + 0.06f * i + rng.Range(0, 0.05f));
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float w = rng.Range(-1, 1);
    // Leaky integrators turn white noise into two low, rumbling noises.
    brown = brown * 0.995f + w * 0.1f;
    brown2 = brown2 * 0.98f + rng.Range(-1, 1) * 0.2f;
    float env = 0;
    for (const Roll& r : rolls) {
      float d = (t - r.at) / r.width;
      // Each roll rises on a Gaussian before its time and falls exponentially after; outside -3 to
      // 6 widths it is too small to add.
      if (d > -3 && d < 6) env += r.gain * (d < 0 ? std::exp(-d * d * 2) : std::exp(-d * 0.9f));
    }
    float flutter = 0.7f + 0.3f * std::sin(t * 2 * kPi * (3.0f + 2.0f * std::sin(t * 0.7f)));
    float rumble = hp.Run(lp.Run(brown * 3.0f)) * env * flutter + lp2.Run(brown2) * env * 0.25f;
    float ck = 0;
    for (float ct : crack_times) {
      float d = t - ct;
      // A crack of 0 silences every crack term, leaving rumble only.
      if (d >= 0 && d < 0.6f) ck += std::exp(-d * 18) * crack;
    }
    if (crack > 0 && t < 2.5f) ck += crack * 0.25f * std::exp(-t * 2.5f);
    // Cracks reuse the rumble's white noise, low-passed at 5000 Hz.
    c[i] = rumble + crack_bp.Run(w) * ck;
  }
  FadeEdges(c, 0.002f, 1.0f);
  return c;
}

std::vector<Channel> Storm(float seconds) {
  std::vector<Channel> out;
  for (int side = 0; side < 2; ++side) {
    // Different seeds and phase offsets per side make the two channels differ, so the loop plays
    // as stereo.
    Rng rng(700 + side);
    Biquad hp = Make(1, 1200, 0.7f), lp = Make(0, 7000, 0.7f);
    Biquad drop = Make(2, 3500, 2.0f), patter = Make(2, 900, 1.2f);
    Biquad low = Make(0, 90, 0.7f);
    float brown = 0, drop_env = 0, patter_env = 0;
    // The lambda reads filters and state by reference; Loop runs it to completion before they go
    // out of scope.
    out.push_back(Loop(seconds, 1.5f, [&](size_t i) {
      float t = static_cast<float>(i) / kRate;
      float w = rng.Range(-1, 1);
      float hiss = lp.Run(hp.Run(w)) * (0.35f + 0.08f * std::sin(t * 2 * kPi * 0.13f + side));
      // Drops start on average 300 times a second and patters 25; each sets an envelope that then
      // decays sample by sample.
      if (rng.Uniform() < 300.0f / kRate) drop_env = rng.Range(0.3f, 1.0f);
      drop_env *= 0.993f;
      if (rng.Uniform() < 25.0f / kRate) patter_env = rng.Range(0.2f, 0.6f);
      patter_env *= 0.9985f;
      brown = brown * 0.997f + w * 0.05f;
      float gust = 0.6f + 0.4f * std::sin(t * 2 * kPi / 7.0f + side * 1.3f);
      float rumble = low.Run(brown) * 2.5f * (0.5f + 0.5f * std::sin(t * 2 * kPi / 11.0f));
      return hiss * gust + drop.Run(w) * drop_env * 0.8f + patter.Run(w) * patter_env * 0.5f + rumble;
    }));
  }
  return out;
}

std::vector<Channel> Wind(float seconds) {
  std::vector<Channel> out;
  for (int side = 0; side < 2; ++side) {
    Rng rng(800 + side);
    Biquad howl, howl2, base = Make(0, 400, 0.7f);
    out.push_back(Loop(seconds, 2.0f, [&](size_t i) {
      float t = static_cast<float>(i) / kRate;
      float w = rng.Range(-1, 1);
      float sweep = 0.5f + 0.5f * std::sin(t * 2 * kPi / 5.3f + side) * std::sin(t * 2 * kPi / 3.1f);
      // Band passes are retuned every 64 samples, about 1.5 ms, not every sample. sweep stays in
      // 0..1, so the main howl moves between 320 and 800 Hz while the second moves the other way,
      // between 1200 and 700.
      if (i % 64 == 0) {
        howl.Set(2, 320 + 480 * sweep, 9.0f);
        howl2.Set(2, 700 + 500 * (1 - sweep), 6.0f);
      }
      float gust = 0.35f + 0.65f * std::pow(0.5f + 0.5f * std::sin(t * 2 * kPi / 8.0f + side * 0.8f), 2.0f);
      return (howl.Run(w) * 1.6f + howl2.Run(w) * 0.6f + base.Run(w) * 0.5f) * gust;
    }));
  }
  return out;
}

// Two footfalls on stone, one per grid step (a step takes 16 frames, about 0.27 s), so that
// replaying the sound whenever it ends keeps pace with walking.
Channel Footstep() {
  Rng rng(900);
  // One step is 16 frames at 60 frames a second, about 0.267 s; the buffer holds two, about 23520
  // samples, with the second starting near 11760.
  const float pace = 16.0f / 60.0f;
  size_t n = Samples(2 * pace);
  Channel c(n, 0.0f);
  for (int step = 0; step < 2; ++step) {
    Biquad scuff = Make(2, step ? 1600.0f : 1900.0f, 0.8f), grit = Make(1, 3000, 0.7f), body = Make(0, 250, 0.7f);
    float phase = 0, gain = step ? 0.85f : 1.0f;
    size_t start = Samples(step * pace);
    // Each step runs to the end of the buffer, so the first step's tail overlaps the second.
    for (size_t i = start; i < n; ++i) {
      float t = static_cast<float>(i - start) / kRate;
      float w = rng.Range(-1, 1);
      float f = 70 + 50 * std::exp(-t * 30);
      phase += 2 * kPi * f / kRate;
      float thud = std::sin(phase) * std::exp(-t * 40) * 0.9f + body.Run(w) * std::exp(-t * 35) * 1.5f;
      float sc = scuff.Run(w) * std::exp(-std::pow((t - 0.05f) / 0.04f, 2.0f)) * 1.2f;
      // Rare random impulses, fading after the footfall, add grit.
      float g = (rng.Uniform() < 0.004f ? rng.Range(-1, 1) : 0.0f) * std::exp(-t * 10);
      c[i] += (thud + sc + grit.Run(g) * 0.8f) * gain;
    }
  }
  // Reverb with no tail keeps the length at two steps, so replaying stays in time.
  Channel wet = Reverb(c, 0.3f, 0.9f, 0.0f);
  FadeEdges(wet, 0.001f, 0.03f);
  return wet;
}

// Stick-slip creak: a pulse train of varying rate through the resonances of a heavy door.
Channel Creak(uint32_t seed, float seconds, float rate0, float rate1) {
  Rng rng(seed);
  size_t n = Samples(seconds);
  Channel c(n);
  Biquad r1 = Make(2, 480, 6), r2 = Make(2, 1150, 7), r3 = Make(2, 2600, 8);
  float phase = 0;
  for (size_t i = 0; i < n; ++i) {
    // t is the fraction of the sound elapsed, 0 to 1, not seconds.
    float t = static_cast<float>(i) / seconds / kRate;
    // Pulses per second glide from rate0 to rate1 with some wobble; a pulse fires each time phase
    // passes 1.
    float rate = rate0 + (rate1 - rate0) * t + 15 * std::sin(t * 23) + 6 * std::sin(t * 71);
    phase += rate / kRate;
    float pulse = 0;
    if (phase >= 1) {
      phase -= 1;
      pulse = rng.Range(0.6f, 1.0f);
    }
    // The envelope is zero at both ends and peaks midway.
    float env = std::sin(std::min(1.0f, t) * kPi) * (0.6f + 0.4f * std::sin(t * 13));
    c[i] = (r1.Run(pulse) * 1.0f + r2.Run(pulse) * 0.8f + r3.Run(pulse) * 0.4f) * env * 6.0f;
  }
  return c;
}

Channel Thud(uint32_t seed, float seconds, float at) {
  Rng rng(seed);
  size_t n = Samples(seconds);
  Channel c(n, 0.0f);
  Biquad body = Make(0, 400, 0.8f), clack = Make(2, 2500, 1.5f);
  float phase = 0;
  // Silent until at; t counts from that moment.
  for (size_t i = Samples(at); i < n; ++i) {
    float t = static_cast<float>(i) / kRate - at;
    float w = rng.Range(-1, 1);
    // Pitch falls from 85 Hz toward 55 Hz.
    phase += 2 * kPi * (55 + 30 * std::exp(-t * 20)) / kRate;
    c[i] = std::sin(phase) * std::exp(-t * 14) * 1.2f + body.Run(w) * std::exp(-t * 25) * 2.0f;
    float lt = t - 0.06f;
    // A sharp clack 60 ms after the impact.
    if (lt > 0) c[i] += clack.Run(w) * std::exp(-lt * 120) * 1.5f;
  }
  return c;
}

Channel DoorOpen() {
  Channel latch = Thud(1000, 0.1f, 0.0f);
  Channel creak = Creak(1001, 1.5f, 35, 70);
  Channel c(Samples(1.8f), 0.0f);
  for (size_t i = 0; i < latch.size(); ++i) c[i] += latch[i] * 0.3f;
  // The creak starts 0.12 s in and ends at 1.62 s, inside the 1.8 s buffer; the reverb tail makes
  // 2.4 s.
  for (size_t i = 0; i < creak.size(); ++i) c[i + Samples(0.12f)] += creak[i];
  return Reverb(c, 0.4f, 1.1f, 0.6f);
}

Channel DoorClose() {
  Channel creak = Creak(1002, 0.45f, 80, 40);
  Channel thud = Thud(1003, 0.9f, 0.42f);
  Channel c(Samples(1.0f), 0.0f);
  for (size_t i = 0; i < creak.size(); ++i) c[i] += creak[i] * 0.6f;
  // The thud's 0.9 s buffer, silent until 0.42 s, fits inside the 1 s mix, so the door lands just
  // before the 0.45 s creak ends.
  for (size_t i = 0; i < thud.size() && i < c.size(); ++i) c[i] += thud[i];
  return Reverb(c, 0.5f, 1.2f, 0.8f);
}

// Fire: a low roar that breathes, with crackles and the odd pop.
Channel Fire(uint32_t seed, float seconds, float roar_freq, float crackle_rate, float roar_gain) {
  Rng rng(seed);
  Biquad roar = Make(0, roar_freq, 0.8f), roar_hp = Make(1, 60, 0.7f), crack = Make(1, 1500, 0.7f);
  Biquad pop = Make(2, 700, 2.0f);
  float crack_env = 0, pop_env = 0, breath = 0;
  return Loop(seconds, 1.0f, [&](size_t i) {
    float t = static_cast<float>(i) / kRate;
    float w = rng.Range(-1, 1);
    // A slow random walk that, scaled by 20, makes the roar swell and fade.
    breath = breath * 0.9995f + rng.Range(-1, 1) * 0.0006f;
    float level = 0.6f + 0.25f * std::sin(t * 2 * kPi * 0.7f) + breath * 20;
    // crackle_rate is crackles per second on average; pops come at 5% of that rate.
    if (rng.Uniform() < crackle_rate / kRate) crack_env = rng.Range(0.2f, 1.0f);
    crack_env *= 0.985f;
    if (rng.Uniform() < crackle_rate * 0.05f / kRate) pop_env = rng.Range(0.5f, 1.0f);
    pop_env *= 0.996f;
    return roar_hp.Run(roar.Run(w)) * level * roar_gain + crack.Run(w) * crack_env * 0.6f + pop.Run(w) * pop_env * 1.2f;
  });
}

Channel Whoosh(uint32_t seed, float seconds, bool igniting) {
  Rng rng(seed);
  size_t n = Samples(seconds);
  Channel c(n);
  Biquad bp, lp = Make(0, 300, 0.7f), hiss = Make(1, 2500, 0.7f);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / n;
    float w = rng.Range(-1, 1);
    // Igniting sweeps the band pass up from 250 to 2050 Hz over the sound; putting out sweeps it
    // down from 1800 to 400.
    if (i % 32 == 0) bp.Set(2, igniting ? 250 + 1800 * t : 1800 - 1400 * t, 1.5f);
    float env = igniting ? std::sin(std::min(1.0f, t * 3) * kPi / 2) * (1 - 0.6f * t) : std::exp(-t * 4);
    float s = bp.Run(w) * env * 1.5f + lp.Run(w) * env * (igniting ? 0.8f : 0.3f);
    if (!igniting) s += hiss.Run(w) * std::exp(-t * 3) * 0.5f * (0.6f + 0.4f * std::sin(t * 90));
    c[i] = s;
  }
  FadeEdges(c, 0.01f, 0.08f);
  return c;
}

}  // namespace

void BuildSounds(Output& out) {
  // Each stream gets the next serial number.
  int serial = 0x51a0;
  auto write = [&](const std::string& name, std::vector<Channel> ch, float peak) {
    Normalise(ch, peak);
    out.WriteFile("sounds/" + name + ".ogg", EncodeOgg(ch, serial++));
  };
  const float lengths[6] = {8.0f, 7.0f, 6.5f, 8.5f, 6.0f, 7.5f};
  const float cracks[6] = {1.0f, 0.0f, 0.35f, 0.8f, 0.0f, 0.5f};
  // Six thunder files, thunder0 to thunder5, each with its own seed, length and crack strength.
  for (int k = 0; k < 6; ++k) {
    write("thunder" + std::to_string(k), {Thunder(600 + k, lengths[k], cracks[k])}, 0.95f);
  }
  // Storm and wind are two-channel; the rest are mono.
  write("thunderstorm", Storm(20.0f), 0.8f);
  write("wind", Wind(16.0f), 0.8f);
  write("walk_stone", {Footstep()}, 0.8f);
  write("door_open", {DoorOpen()}, 0.85f);
  write("door_close", {DoorClose()}, 0.9f);
  write("torchlight", {Fire(1100, 6.0f, 500, 9, 0.7f)}, 0.7f);
  write("torchlight_on", {Whoosh(1200, 0.9f, true)}, 0.8f);
  write("torchlight_off", {Whoosh(1201, 0.7f, false)}, 0.8f);
  write("fireplace", {Fire(1300, 10.0f, 260, 14, 1.0f)}, 0.8f);
}

}  // namespace assets
