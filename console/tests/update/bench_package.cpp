// Prints SHA-256 throughput of ours and of BCrypt over the same 100 MiB, and the
// time to verify a 100 MiB package and dry-run the extraction of its program.
#include <windows.h>
#include <bcrypt.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "base/files.h"
#include "sha256/sha256_blocks.h"
#include "support/package_signing.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "update/package_archive.h"
#include "update/update.h"

using namespace vv;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Feeds the data in steps of 64 KiB, just as ours_sha256 does, so both sides make the same number
// of calls: 100 MiB / 65536 = 1600.
sha256::Digest bcrypt_sha256(const std::string& data) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE h = nullptr;
  sha256::Digest d{};
  BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  BCryptCreateHash(alg, &h, nullptr, 0, nullptr, 0, 0);
  for (std::size_t off = 0; off < data.size(); off += 65536) {
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(65536, data.size() - off));
    BCryptHashData(h, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + off)), n, 0);
  }
  BCryptFinishHash(h, d.data(), 32, 0);
  BCryptDestroyHash(h);
  BCryptCloseAlgorithmProvider(alg, 0);
  return d;
}

sha256::Digest ours_sha256(const std::string& data) {
  sha256::State s = sha256::init();
  for (std::size_t off = 0; off < data.size(); off += 65536)
    sha256::update(s, data.data() + off, std::min<std::size_t>(65536, data.size() - off));
  return sha256::finish(s);
}

}  // namespace

int main() {
  constexpr std::size_t size = 100u << 20;
  std::string data(size, '\0');
  // The fixed seed gives the same bytes on every run, which keeps results comparable. Each byte is
  // one of 16 equally likely values and so carries 4 bits of information, which lets deflate get
  // it down to roughly half.
  std::mt19937_64 rng(42);
  // Half-compressible, like a program: random bytes from a small alphabet.
  for (auto& c : data) c = static_cast<char>("MZ\0\x01\x02\x03\x10\x20\xff\x8b\x48\x89\xc3\x90\x0f\xe8"[rng() % 16]);
  // The program packed below is cut from the front of this data, so it begins with the MZ mark of
  // a Windows program.
  data[0] = 'M';
  data[1] = 'Z';

  // The fastest of three rounds counts, which leaves out rounds slowed by other work on the
  // computer. The starting value is merely larger than any real time.
  double best_ours = 1e9, best_bcrypt = 1e9;
  for (int round = 0; round < 3; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    const auto a = ours_sha256(data);
    best_ours = std::min(best_ours, seconds_since(t0));
    t0 = std::chrono::steady_clock::now();
    const auto b = bcrypt_sha256(data);
    best_bcrypt = std::min(best_bcrypt, seconds_since(t0));
    // A speed is worth comparing only if both produce the same digest.
    if (a != b) {
      std::printf("digests differ!\n");
      return 1;
    }
  }
  // Throughput is in units of 10^6 bytes, so 100 MiB counts as 104.86 MB and a run of 0.1 s prints
  // 1049 MB/s. A ratio above 1 means ours is the faster one.
  const double mb = static_cast<double>(size) / 1e6;
  std::printf("SHA-256 100 MiB: ours %.0f MB/s, BCrypt %.0f MB/s, ratio %.2f\n", mb / best_ours, mb / best_bcrypt,
              best_bcrypt / best_ours);
  // The rounds without SHA instructions, for computers that lack them.
  std::uint32_t h[8] = {};
  auto t_portable = std::chrono::steady_clock::now();
  // The state starts from zeros and is never read, since only the time matters here. The count is
  // in blocks of 64 bytes: 104857600 / 64 = 1638400.
  sha256::compress_blocks_portable(h, reinterpret_cast<const std::uint8_t*>(data.data()), size / 64);
  std::printf("SHA-256 100 MiB, portable rounds only: %.0f MB/s\n", mb / seconds_since(t_portable));

  // A 100 MiB package: the program deflated, plus padding stored so the file itself is 100 MiB.
  std::string program = data.substr(0, 60u << 20);
  std::string zip = testing_support::build_zip(
      {{"ruvediradoruz-package.json", testing_support::manifest_json("1.4.80")},
       {"VelostranVuvi.Admin.exe", program, true}});
  // The first build only shows how large the deflated program gets. The padding fills the rest,
  // less 200 bytes for its own zip entry: a zip of 31457280 bytes gets 104857600 - 31457280 - 200
  // = 73400120. The comparison keeps the unsigned subtraction from wrapping.
  const std::size_t pad = size > zip.size() + 200 ? size - zip.size() - 200 : 0;
  zip = testing_support::build_zip({{"ruvediradoruz-package.json", testing_support::manifest_json("1.4.80")},
                                    {"VelostranVuvi.Admin.exe", program, true},
                                    {"resources/pad.bin", data.substr(0, pad)}});
  const std::wstring dir = testing_support::make_temp_dir(L"bench");
  const std::wstring path = files::join(dir, L"package.zip");
  (void)files::write_all(path, zip);
  // The record describes the exact bytes of the final zip, so it has to be made after the second
  // build.
  const auto record = testing_support::package_record(zip, "1.4.80");

  auto t0 = std::chrono::steady_clock::now();
  auto file = update::verify_package(path, record);
  const double verify_s = seconds_since(t0);
  if (!file) {
    std::printf("verify failed: %s\n", file.error().message.c_str());
    return 1;
  }
  t0 = std::chrono::steady_clock::now();
  // The sink drops every chunk and reports success, so this measures unpacking without the cost of
  // writing the program to disk.
  auto st = update::extract_program(*file, [](const std::uint8_t*, std::size_t) { return Status{}; });
  const double extract_s = seconds_since(t0);
  if (!st) {
    std::printf("extract failed: %s\n", st.error().message.c_str());
    return 1;
  }
  std::printf("package %.1f MiB (program 60 MiB deflated): verify %.0f ms, dry-run extract %.0f ms, total %.0f ms\n",
              static_cast<double>(zip.size()) / (1 << 20), verify_s * 1000, extract_s * 1000,
              (verify_s + extract_s) * 1000);
  // Closed first, because on Windows an open file can keep its folder from being removed.
  file->close();
  testing_support::remove_tree(dir);
  return 0;
}
