/*
 * Streams a recording from the server into a temporary file, then reads its first bytes back to
 * check the format. The caller gets the file only if each step succeeds; otherwise it gets the
 * first error.
 */
#include "remote/recording_download.h"

#include "api/request_path.h"
#include "base/files.h"
#include "base/try.h"
#include "session/recording_reader.h"

namespace vv::remote {
namespace {

std::atomic<std::uint64_t> g_downloads{0};

// The process id separates running consoles and the counter separates downloads within one, so
// simultaneous downloads get different names.
std::wstring scratch_path() {
  return files::join(files::temp_dir(), L"ruvediradoruz-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                            std::to_wstring(g_downloads.fetch_add(1)) + L".kxsrec");
}

}  // namespace

Result<files::File> download_recording(const std::string& session_id, const api::Client& client) {
  Result<std::string> path = api::id_path("/api/sessions/{id}/recording", session_id);
  if (!path) return path.error();
  VV_TRY_LET(file, files::File::create_scratch(scratch_path()));
  // Every failure below closes the file, which deletes it.
  files::File& f = file.value();
  const Status got = api::download(client, *path, [&f](std::string_view piece) { return f.write_all(piece.data(), piece.size()); },
                                   nullptr);
  if (!got) return got.error();
  // Writing left the position at the end of the file.
  if (const Status rewound = f.seek(0); !rewound) return rewound.error();
  char magic[8];
  std::size_t have = 0;
  // A read may return fewer bytes than asked, say 5 and then 3, so it repeats until all 8 are
  // there.
  while (have < sizeof magic) {
    VV_TRY_LET(n, f.read(magic + have, sizeof magic - have));
    if (*n == 0) return make_error("Posnetek je prekratek.");
    have += *n;
  }
  if (std::string_view(magic, sizeof magic) != session::recording_magic)
    return make_error("Oblika posnetka ni podprta.");
  return file;
}

}  // namespace vv::remote
