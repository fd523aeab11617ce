// Ogg Vorbis decoding over vorbisfile, from memory, to interleaved 16-bit signed PCM. Mono and
// stereo streams only; a chained stream that changes its format ends the sound there.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "framework/platform/audio_driver.h"

namespace {

// At most ten minutes of stereo at 48 kHz: a hostile header cannot ask for more.
constexpr size_t kMaxSamples = size_t{48000} * 2 * 600;

struct Memory {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

size_t Read(void* out, size_t size, size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  if (size == 0) return 0;
  const size_t n = std::min(count, (m->bytes.size() - m->pos) / size);
  if (n) std::memcpy(out, m->bytes.data() + m->pos, n * size);
  m->pos += n * size;
  return n;
}

int Seek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(source);
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                                                   : static_cast<int64_t>(m->bytes.size());
  const int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(m->bytes.size())) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}

long Tell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->pos); }

}  // namespace

std::shared_ptr<SoundData> DecodeOggVorbis(std::span<const uint8_t> bytes) {
  Memory m{bytes};
  OggVorbis_File vf;
  const ov_callbacks callbacks{Read, Seek, nullptr, Tell};
  if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) != 0) return nullptr;
  auto data = std::make_shared<SoundData>();
  const vorbis_info* info = ov_info(&vf, -1);
  bool ok = info && (info->channels == 1 || info->channels == 2) && info->rate > 0 && info->rate <= 192000;
  if (ok) {
    data->channels = info->channels;
    data->rate = static_cast<int>(info->rate);
    // The stated length comes from the file: trust it only as far as the file's size makes sense.
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    const uint64_t plausible = std::min<uint64_t>(kMaxSamples, uint64_t{bytes.size()} * 32);
    if (total > 0 && static_cast<uint64_t>(total) * data->channels <= plausible)
      data->pcm.reserve(static_cast<size_t>(total) * data->channels);
  }
  char buf[8192];
  int section = 0, first_section = -1;
  while (ok) {
    const long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
    if (n == OV_HOLE) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (first_section < 0) first_section = section;
    if (section != first_section) {
      const vorbis_info* now = ov_info(&vf, section);
      if (!now || now->channels != data->channels || now->rate != data->rate) break;
    }
    if (data->pcm.size() + static_cast<size_t>(n) / 2 > kMaxSamples) break;
    const size_t at = data->pcm.size();
    data->pcm.resize(at + static_cast<size_t>(n) / 2);
    std::memcpy(data->pcm.data() + at, buf, static_cast<size_t>(n) / 2 * 2);
  }
  ov_clear(&vf);
  if (!ok || data->pcm.empty()) return nullptr;
  return data;
}
