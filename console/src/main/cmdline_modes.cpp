#include "main/cmdline_modes.h"

#include <windows.h>

#include "base/file.h"
#include "base/utf.h"
#include "log/log.h"
#include "main/bench_file.h"
#include "main/std_streams.h"

namespace vv::main {

void print_package_info() { write_stdout(package_info_line()); }

// The frame-rate source needs a toolkit window and renderer, which this build
// does not have yet; until then the mode ends at once without a line.
void run_fps_source(const std::vector<std::wstring>&) {}

void run_bench_decode(const std::vector<std::wstring>& args) {
  const std::wstring path = args.size() > 2 ? args[2] : L"";
  auto file = files::File::open_read(path);
  if (!file) return;
  std::string bytes;
  std::vector<char> buf(1 << 20);
  while (bytes.size() <= bench_file_limit) {
    auto got = file->read(buf.data(), std::min<std::size_t>(buf.size(), bench_file_limit + 1 - bytes.size()));
    if (!got) {
      log::event("Datoteke H.264 ni mogoče prebrati.");
      return;
    }
    if (*got == 0) break;
    bytes.append(buf.data(), *got);
  }
  if (!split_bench_records(bytes)) {
    log::event("Neveljavna datoteka H.264.");
    return;
  }
  // The H.264 decoder arrives with the remote sessions; until then this is where the mode ends.
  log::event("Dekodirnik H.264 ni na voljo.");
}

}  // namespace vv::main
