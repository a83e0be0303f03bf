// Sections: bits; the parameter set; the access unit.
#include "h264dec/sps_colour.h"

#include <cstdint>
#include <vector>

namespace vv::h264dec {

namespace {

constexpr unsigned sps_nal_type = 7;
constexpr std::uint32_t smpte_170m = 6;
constexpr std::uint32_t chroma_centre = 1;

// ---- bits ----

// Reads the payload of a NAL unit with its emulation prevention bytes gone.
// Reading past `end` sets `failed` and yields zeros.
struct BitReader {
  const std::vector<std::uint8_t>& bytes;
  std::size_t pos = 0;  // in bits
  std::size_t end = 0;  // in bits: the stop bit's position
  bool failed = false;

  std::uint32_t bit() {
    if (pos >= end) {
      failed = true;
      return 0;
    }
    const std::uint32_t b = (bytes[pos / 8] >> (7 - pos % 8)) & 1u;
    ++pos;
    return b;
  }
  std::uint32_t bits(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | bit();
    return v;
  }
  std::uint32_t ue() {
    int zeros = 0;
    while (!failed && bit() == 0) {
      if (++zeros > 31) {
        failed = true;
        return 0;
      }
    }
    if (failed) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + bits(zeros));
  }
  void skip_ue() { (void)ue(); }
};

struct BitWriter {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;

  void bit(std::uint32_t b) {
    if (pos % 8 == 0) bytes.push_back(0);
    if (b) bytes.back() |= static_cast<std::uint8_t>(0x80u >> (pos % 8));
    ++pos;
  }
  void bits(std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1u);
  }
  void ue(std::uint32_t v) {
    const std::uint64_t x = std::uint64_t{v} + 1;
    int length = 0;
    while ((x >> length) > 1) ++length;
    for (int i = 0; i < length; ++i) bit(0);
    for (int i = length; i >= 0; --i) bit(static_cast<std::uint32_t>((x >> i) & 1u));
  }
  void copy(BitReader& r, std::size_t to) {
    while (r.pos < to && !r.failed) bit(r.bit());
  }
};

std::vector<std::uint8_t> unescape(std::string_view payload) {
  std::vector<std::uint8_t> out;
  out.reserve(payload.size());
  int zeros = 0;
  for (const char ch : payload) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (zeros >= 2 && b == 3) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    out.push_back(b);
  }
  return out;
}

void escape_into(const std::vector<std::uint8_t>& rbsp, std::string& out) {
  int zeros = 0;
  for (const std::uint8_t b : rbsp) {
    if (zeros >= 2 && b <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    out.push_back(static_cast<char>(b));
  }
}

// The position of the stop bit: the last set bit. Nothing when all are zero.
std::optional<std::size_t> stop_bit(const std::vector<std::uint8_t>& rbsp) {
  for (std::size_t i = rbsp.size(); i-- > 0;) {
    const std::uint8_t b = rbsp[i];
    if (!b) continue;
    int low = 0;
    while (!((b >> low) & 1u)) ++low;
    return i * 8 + static_cast<std::size_t>(7 - low);
  }
  return std::nullopt;
}

// ---- the parameter set ----

bool has_chroma_fields(std::uint32_t profile) {
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
      return true;
    default:
      return false;
  }
}

void skip_scaling_list(BitReader& r, int size) {
  std::int32_t last = 8, next = 8;
  for (int j = 0; j < size && !r.failed; ++j) {
    if (next != 0) {
      const std::uint32_t code = r.ue();
      // se(v): 1, 2, 3, 4 → 1, -1, 2, -2
      const std::int64_t delta = (code & 1u) ? (std::int64_t{code} + 1) / 2 : -(std::int64_t{code} / 2);
      next = static_cast<std::int32_t>(((last + delta) % 256 + 256) % 256);
    }
    last = next == 0 ? last : next;
  }
}

// Reads up to the VUI flag; false when the set cannot be read.
bool skip_to_vui_flag(BitReader& r) {
  const std::uint32_t profile = r.bits(8);
  r.bits(16);  // constraint flags, level
  r.skip_ue();  // set id
  if (has_chroma_fields(profile)) {
    const std::uint32_t chroma_format = r.ue();
    if (chroma_format > 3) return false;
    if (chroma_format == 3) r.bit();  // separate colour planes
    r.skip_ue();                      // bit depths
    r.skip_ue();
    r.bit();  // transform bypass
    if (r.bit()) {
      const int lists = chroma_format == 3 ? 12 : 8;
      for (int i = 0; i < lists && !r.failed; ++i)
        if (r.bit()) skip_scaling_list(r, i < 6 ? 16 : 64);
    }
  }
  r.skip_ue();  // log2 of the largest frame number
  const std::uint32_t order_type = r.ue();
  if (order_type == 0) {
    r.skip_ue();
  } else if (order_type == 1) {
    r.bit();
    r.skip_ue();
    r.skip_ue();
    const std::uint32_t cycle = r.ue();
    if (cycle > 255) return false;
    for (std::uint32_t i = 0; i < cycle && !r.failed; ++i) r.skip_ue();
  } else if (order_type != 2) {
    return false;
  }
  r.skip_ue();  // reference frames
  r.bit();      // gaps allowed
  r.skip_ue();  // width and height
  r.skip_ue();
  if (!r.bit()) r.bit();  // frame macroblocks only, else adaptive frame/field
  r.bit();                // direct 8x8 inference
  if (r.bit())
    for (int i = 0; i < 4; ++i) r.skip_ue();  // cropping
  return !r.failed;
}

void write_colour(BitWriter& w, std::uint32_t video_format, std::uint32_t full_range) {
  w.bit(1);  // video signal type present
  w.bits(video_format, 3);
  w.bit(full_range);
  w.bit(1);  // colour description present
  w.bits(smpte_170m, 8);
  w.bits(smpte_170m, 8);
  w.bits(smpte_170m, 8);
  w.bit(1);  // chroma location present
  w.ue(chroma_centre);
  w.ue(chroma_centre);
}

// The rewritten payload (without the NAL header byte), or nothing.
std::optional<std::vector<std::uint8_t>> rewrite_sps(const std::vector<std::uint8_t>& rbsp) {
  const auto stop = stop_bit(rbsp);
  if (!stop) return std::nullopt;
  BitReader r{rbsp, 0, *stop};
  if (!skip_to_vui_flag(r)) return std::nullopt;
  const std::size_t flag_at = r.pos;
  const bool has_vui = r.bit() != 0;
  std::size_t head_end = r.pos;  // after the aspect ratio and overscan fields
  std::uint32_t video_format = 5, full_range = 0;  // unspecified, limited: the defaults
  if (has_vui) {
    if (r.bit() && r.bits(8) == 255) r.bits(32);  // aspect ratio, custom sample aspect
    if (r.bit()) r.bit();                         // overscan
    head_end = r.pos;
    if (r.bit()) {
      video_format = r.bits(3);
      full_range = r.bit();
      if (r.bit()) r.bits(24);
    }
    if (r.bit()) {
      r.skip_ue();
      r.skip_ue();
    }
  } else if (r.pos != *stop) {
    return std::nullopt;  // more than the set holds: not one we know
  }
  if (r.failed) return std::nullopt;
  const std::size_t tail_at = r.pos;

  BitReader copy{rbsp, 0, *stop};
  BitWriter w;
  w.copy(copy, flag_at);
  w.bit(1);
  if (has_vui) {
    copy.pos = flag_at + 1;
    w.copy(copy, head_end);
  } else {
    w.bit(0);  // aspect ratio
    w.bit(0);  // overscan
  }
  write_colour(w, video_format, full_range);
  if (has_vui) {
    copy.pos = tail_at;
    w.copy(copy, *stop);  // timing, HRDs and restrictions as they were
  } else {
    for (int i = 0; i < 5; ++i) w.bit(0);  // timing, both HRDs, picture structure, restrictions
  }
  w.bit(1);  // stop bit
  while (w.pos % 8) w.bit(0);
  return w.bytes;
}

// ---- the access unit ----

struct Nal {
  std::size_t begin = 0;  // the header byte
  std::size_t end = 0;    // past its last byte, trailing zeros left out
};

// The next start code at or after `from`: the offset of the byte after it.
std::optional<std::size_t> next_start(std::string_view unit, std::size_t from) {
  for (std::size_t i = from; i + 3 <= unit.size(); ++i) {
    if (static_cast<std::uint8_t>(unit[i + 2]) > 1) {
      i += 2;  // no start code can end before i + 3
      continue;
    }
    if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) return i + 3;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> with_plain_colour(std::string_view unit) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // of the unit, into out
  auto start = next_start(unit, 0);
  while (start) {
    const auto following = next_start(unit, *start);
    Nal nal{*start, following ? *following - 3 : unit.size()};
    while (nal.end > nal.begin && unit[nal.end - 1] == 0) --nal.end;
    if (nal.end > nal.begin) {
      const unsigned type = static_cast<std::uint8_t>(unit[nal.begin]) & 0x1Fu;
      if (type >= 1 && type <= 5) break;  // the first slice: no set comes after it
      if (type == sps_nal_type) {
        const std::string_view payload = unit.substr(nal.begin + 1, nal.end - nal.begin - 1);
        const auto rewritten = rewrite_sps(unescape(payload));
        std::string escaped;
        if (rewritten) escape_into(*rewritten, escaped);
        if (rewritten && escaped != payload) {
          if (!out) {
            out.emplace();
            out->reserve(unit.size() + 16);
          }
          out->append(unit.substr(copied, nal.begin + 1 - copied));
          out->append(escaped);
          copied = nal.end;
        }
      }
    }
    start = following;
  }
  if (out) out->append(unit.substr(copied));
  return out;
}

}  // namespace vv::h264dec
