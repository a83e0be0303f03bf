// One file up to the test server and back through the console's transfer
// functions (pieces of 4 MiB from one buffer, the download streamed to disk
// and checked as it is written),
// with the throughput of each way and how far the working set grew meanwhile.
// scripts/bench-transfer.sh runs it beside curl moving the same bytes.
//   bench_transfer.exe SERVER FILE TARGET
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <string>

#include "api/api.h"
#include "base/files.h"
#include "base/utf.h"
#include "bench_support.h"
#include "support/test_server.h"
#include "transfer/transfer.h"

using namespace vv;

namespace {

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

std::uint64_t peak_working_set() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.PeakWorkingSetSize;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::printf("bench_transfer.exe SERVER FILE TARGET\n");
    return 2;
  }
  const std::string server = narrow(argv[1]);
  const std::wstring file = argv[2], target = argv[3];
  auto client = api::connect(server);
  if (!client || !api::store_auth_reply(client.value(), testing_support::control_call(server, "POST", "/__test/auth/issue"))) {
    std::printf("prijava ni uspela\n");
    return 1;
  }
  const std::uint64_t size = files::size_of(file).value_or(0);
  const std::uint64_t before = peak_working_set();

  const double t0 = bench::wall_ms();
  auto sum = transfer::sha256_file(file);
  const double t1 = bench::wall_ms();
  auto up = transfer::upload_transfer(client.value(), "bench", file, "C:\\bench\\konzola.bin", false, nullptr);
  const double t2 = bench::wall_ms();
  if (!sum || !up) {
    std::printf("pošiljanje ni uspelo: %s\n", up ? sum.error().message.c_str() : up.error().message.c_str());
    return 1;
  }
  // The content's own stream starts with its first piece; before it come the create and status requests.
  double first_piece = 0;
  Status down = transfer::download_transfer(client.value(), "bench", "C:\\bench\\konzola.bin", target, nullptr,
                                            [&](std::uint64_t) {
                                              if (first_piece == 0) first_piece = bench::wall_ms();
                                            });
  const double t3 = bench::wall_ms();
  if (!down) {
    std::printf("prenos ni uspel: %s\n", down.error().message.c_str());
    return 1;
  }
  const double hash_s = (t1 - t0) / 1000.0, up_s = (t2 - t1) / 1000.0, down_s = (t3 - t2) / 1000.0;
  // The upload hashes the file once more before its first piece; that time is counted in.
  std::printf("console: SHA-256 %.0f MiB/s, upload %.0f MiB/s (%.1f s with its hash), download %.0f MiB/s "
              "(%.1f s with its check)\n",
              mib(size) / hash_s, mib(size) / up_s, up_s, mib(size) / down_s, down_s);
  if (first_piece > 0)
    std::printf("console: download of the content alone %.0f MiB/s (%.1f s from its first MiB)\n",
                mib(size) / ((t3 - first_piece) / 1000.0), (t3 - first_piece) / 1000.0);
  std::printf("console: working set grew by %.1f MiB at its peak\n", mib(peak_working_set() - before));
  // Every piece should ride one kept-alive connection, as curl's single requests do.
  const api::HttpStats stats = client.value()->http_client.stats();
  std::printf("console: %llu requests on %llu connections\n", static_cast<unsigned long long>(stats.requests),
              static_cast<unsigned long long>(stats.connections));
  return 0;
}
