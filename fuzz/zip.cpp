// Update packages: the ZIP reader over bytes in memory (every entry read to
// its end, so its CRC is checked), the name rules, the manifest and the program.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "update/package_archive.h"
#include "update/zip_reader.h"

using namespace vv;
namespace zip = vv::update::zip;

namespace {
zip::Source memory_source(std::string_view bytes) {
  zip::Source s;
  s.size = bytes.size();
  s.read_at = [bytes](std::uint64_t offset, void* buf, std::size_t n) -> Result<std::size_t> {
    if (offset >= bytes.size()) return std::size_t{0};
    const std::size_t got = std::min<std::size_t>(n, bytes.size() - offset);
    std::memcpy(buf, bytes.data() + offset, got);
    return got;
  };
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  if (auto archive = zip::open(memory_source(bytes))) {
    std::vector<char> buf(4096);
    const std::size_t count = std::min<std::size_t>(archive->entries.size(), 16);
    for (std::size_t i = 0; i < count; ++i) {
      (void)zip::is_enclosed_name(archive->entries[i].name);
      (void)zip::is_symlink(archive->entries[i]);
      auto reader = zip::open_entry(*archive, i);
      if (!reader) continue;
      // Bounded: a small entry may claim to inflate to gigabytes.
      for (int round = 0; round < 256; ++round) {
        auto got = reader->read(buf.data(), buf.size());
        if (!got || *got == 0) break;
      }
    }
  }
  (void)update::check_manifest_in(memory_source(bytes), "1.4.72");
  std::size_t program = 0;
  (void)update::extract_program_from(memory_source(bytes), [&](const std::uint8_t*, std::size_t n) -> Status {
    program += n;
    if (program > (1u << 20)) return make_error("dovolj");
    return {};
  });
  return 0;
}
