#include "transfer/transfer.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "base/file.h"
#include "base/json_fields.h"
#include "base/files.h"
#include "api/request_path.h"
#include "base/threads.h"
#include "base/utf.h"
#include "transfer/piece_ring.h"
#include "transfer/system_hash.h"
#include "transfer/transfer_rules.h"

namespace vv::transfer {
namespace {

std::atomic<long long> poll_ms{400};

api::ApiError local_error(const Error& e) { return api::plain_error(e.message); }

constexpr std::size_t hash_ring_slots = 4;
constexpr std::size_t download_ring_slots = 6;
constexpr std::size_t disk_write_bytes = 64 * 1024;
constexpr std::size_t download_slot_bytes = 4 * api::download_piece_bytes;

// The threads of one pipeline: stopped and joined when it goes away, also on
// an early return. When the system refuses a thread the caller works inline.
class StageThreads {
 public:
  explicit StageThreads(PieceRing& ring) : ring_(ring) {}
  StageThreads(const StageThreads&) = delete;
  StageThreads& operator=(const StageThreads&) = delete;
  ~StageThreads() {
    ring_.stop();
    join();
  }

  void start(std::string name, std::function<void()> body) {
    std::thread t = threads::spawn(std::move(name), std::move(body));
    if (!t.joinable()) failed_ = true;
    else threads_.push_back(std::move(t));
    if (failed_) ring_.stop();
  }
  bool started() const { return !failed_; }
  void join() {
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  PieceRing& ring_;
  std::vector<std::thread> threads_;
  bool failed_ = false;
};

// The piece at its offset, read whole into the buffer.
Status read_piece(files::File& file, const Piece& piece, std::string& buffer) {
  buffer.resize(piece.length);
  std::size_t filled = 0;
  while (filled < piece.length) {
    auto got = file.read_at(piece.offset + filled, buffer.data() + filled, piece.length - filled);
    if (!got) return std::move(got).error();
    if (got.value() == 0) return make_error("Datoteka se je med pošiljanjem skrajšala.");
    filled += got.value();
  }
  return {};
}

// One piece with the client's current token, and once more after a 401 that a refresh answers.
api::ApiResult put_piece(const api::Client& client, const std::string& path, std::string& buffer, std::uint64_t offset,
                         std::uint64_t total, std::function<void()> while_waiting) {
  api::RawRequest req;
  req.client = client;
  req.path = path;
  req.offset = offset;
  req.total = total;
  req.while_waiting = std::move(while_waiting);
  req.body.swap(buffer);
  req.token = api::access_token(client);
  api::SendOutcome out = api::put_range_with_failover(client, req);
  if (out.kind == api::SendOutcome::HttpError && out.response->status() == 401 &&
      api::refresh_if_stale(client, req.token)) {
    out.response.reset();
    req.token = api::access_token(client);
    out = api::put_range_with_failover(client, req);
  }
  buffer.swap(req.body);
  if (out.kind == api::SendOutcome::TransportFailure) return api::plain_error(api::transport_error_text(out.failure));
  auto text = api::read_body_text(*out.response);
  if (out.kind == api::SendOutcome::HttpError)
    return api::http_error(out.response->status(), text ? std::string_view(text.value()) : std::string_view());
  if (!text) return api::plain_error(text.error().message);
  auto parsed = nlohmann::json::parse(text.value(), nullptr, false);
  return parsed.is_discarded() ? nlohmann::json(nullptr) : parsed;
}

// The content into the open file and the hash, when there is one. The network,
// the hash and the disk each get a thread, a few pieces apart, so the slowest
// of the three sets the pace instead of their sum.
Status fetch_to_file(const api::Client& client, const std::string& path, files::File& out, SystemSha256* hash,
                     const Progress& progress) {
  PieceRing ring(download_ring_slots, download_slot_bytes, 2);
  Status written;
  {
    StageThreads stage(ring);
    stage.start("download hash", [&] {
      while (auto piece = ring.next(0)) {
        if (hash) hash->update(piece->data(), piece->size());
        ring.release(0);
      }
    });
    stage.start("download write", [&] {
      while (auto piece = ring.next(1)) {
        // Small writes: the system copies them into its cache several times faster than large ones.
        for (std::string_view rest = *piece; !rest.empty(); rest.remove_prefix(std::min(rest.size(), disk_write_bytes))) {
          if (Status st = out.write_all(rest.data(), std::min(rest.size(), disk_write_bytes)); !st) {
            written = std::move(st);
            ring.stop();
            return;
          }
        }
        ring.release(1);
      }
    });
    if (stage.started()) {
      // The network's pieces are gathered into slots of several, so the threads meet a few times less.
      char* slot = nullptr;
      std::size_t fill = 0;
      Status fetched = api::download(
          client, path,
          [&](std::string_view piece) -> Status {
            while (!piece.empty()) {
              if (!slot) {
                slot = ring.acquire();
                // Only a failed write stops the ring while the content still comes.
                if (!slot) return written ? Status(make_error("Datoteke ni mogoče zapisati.")) : written;
                fill = 0;
              }
              const std::size_t n = std::min(piece.size(), ring.slot_bytes() - fill);
              std::memcpy(slot + fill, piece.data(), n);
              fill += n;
              piece.remove_prefix(n);
              if (fill == ring.slot_bytes()) {
                ring.publish(fill);
                slot = nullptr;
              }
            }
            return {};
          },
          progress);
      if (!fetched) return fetched;  // the stage stops and joins as it goes
      if (slot) ring.publish(fill);
      ring.close();
      stage.join();
      if (!written) return local_error(written.error());
      return {};
    }
  }
  // Without threads: the same work in turn, on a fresh hash.
  if (hash) {
    auto fresh = SystemSha256::create();
    if (!fresh) return local_error(fresh.error());
    *hash = std::move(fresh).value();
  }
  return api::download(
      client, path,
      [&](std::string_view piece) {
        if (hash) hash->update(piece.data(), piece.size());
        return out.write_all(piece.data(), piece.size());
      },
      progress);
}

}  // namespace

void set_poll_interval_for_tests(std::chrono::milliseconds interval) { poll_ms.store(interval.count()); }

bool is_regular_file(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

std::string local_name(const std::wstring& path) {
  const std::size_t sep = path.find_last_of(L"\\/");
  return narrow(sep == std::wstring::npos ? std::wstring_view(path) : std::wstring_view(path).substr(sep + 1));
}

Result<std::string> sha256_file(const std::wstring& path) {
  auto file = files::File::open_read(path);
  if (!file) return std::move(file).error();
  auto hash = SystemSha256::create();
  if (!hash) return std::move(hash).error();
  // A file of more than one buffer is read on a thread of its own while the
  // hash takes the piece before: the disk and the hash no longer take turns.
  if (file->size().value_or(0) > hash_buffer_bytes) {
    PieceRing ring(hash_ring_slots, hash_buffer_bytes, 1);
    std::optional<Error> read_failure;
    StageThreads stage(ring);
    stage.start("sha256 read", [&] {
      for (;;) {
        char* buf = ring.acquire();
        if (!buf) return;
        auto got = file->read(buf, ring.slot_bytes());
        if (!got) {
          read_failure = std::move(got).error();
          ring.stop();
          return;
        }
        if (got.value() == 0) return ring.close();
        ring.publish(got.value());
      }
    });
    if (stage.started()) {
      while (auto piece = ring.next(0)) {
        hash->update(piece->data(), piece->size());
        ring.release(0);
      }
      stage.join();
      if (read_failure) return std::move(*read_failure);
      return hash->finish_hex();
    }
  }
  std::string buf(hash_buffer_bytes, '\0');
  for (;;) {
    auto got = file->read(buf.data(), buf.size());
    if (!got) return std::move(got).error();
    if (got.value() == 0) break;
    hash->update(buf.data(), got.value());
  }
  return hash->finish_hex();
}

api::ApiResult upload_transfer(const api::Client& client, std::string_view device_id, const std::wstring& local_path,
                               std::string_view remote_path, bool print, const Progress& progress) {
  auto file = files::File::open_read(local_path);
  if (!file) return local_error(file.error());
  // The size and the checksum come from the same open file, which nobody may change meanwhile.
  auto size = file->size();
  if (!size) return local_error(size.error());
  auto sum = sha256_file(local_path);
  if (!sum) return local_error(sum.error());
  const nlohmann::json body = upload_body(device_id, remote_path, local_name(local_path), size.value(), sum.value(), print);
  api::ApiResult created = api::request(client, "POST", "/api/transfers", body);
  if (!created) return created;
  nlohmann::json current = std::move(created).value();
  const std::string path = "/api/transfers/" + api::path_segment(json_field_text(current, "id")) + "/content";
  std::optional<Piece> piece = next_piece(resume_offset(current), size.value());
  if (!piece) return current;
  // Two buffers: the next piece is read while the server still takes the current one, so
  // the server does not wait for the disk between pieces.
  std::string buffer, next_buffer;
  if (Status read = read_piece(file.value(), *piece, buffer); !read) return local_error(read.error());
  while (piece) {
    const std::optional<Piece> following = next_piece(piece->offset + piece->length, size.value());
    std::optional<Status> read_ahead;  // once, also when a 401 sends the piece again
    auto read_next = [&] {
      if (following && !read_ahead) read_ahead = read_piece(file.value(), *following, next_buffer);
    };
    api::ApiResult reply = put_piece(client, path, buffer, piece->offset, size.value(), read_next);
    if (!reply) return reply;
    current = std::move(reply).value();
    if (progress) progress(piece->offset + piece->length);
    read_next();
    if (read_ahead && !*read_ahead) return local_error(read_ahead->error());
    buffer.swap(next_buffer);
    piece = following;
  }
  return current;
}

Status download_transfer(const api::Client& client, std::string_view device_id, std::string_view remote_path,
                         const std::wstring& local_path, const CancelRequested& cancel, const Progress& progress) {
  api::ApiResult created = api::request(client, "POST", "/api/transfers", download_body(device_id, remote_path));
  if (!created) return std::move(created).error();
  nlohmann::json current = std::move(created).value();
  const std::string id = json_field_text(current, "id");
  const std::string id_path = "/api/transfers/" + api::path_segment(id);
  for (;;) {
    const TransferState state = transfer_state(current);
    if (state == TransferState::Completed) break;
    if (state == TransferState::Failed) return api::plain_error(failure_text(current));
    if (cancel && cancel()) return api::plain_error(cancelled_text);
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms.load()));
    api::ApiResult next = api::request(client, "GET", id_path);
    if (!next) return std::move(next).error();
    current = std::move(next).value();
  }
  const std::wstring folder = files::parent(local_path);
  const std::wstring part = files::join(folder, widen(part_file_name(local_name(local_path), id)));
  // The checksum is taken from the bytes as they are written: no second pass over the file.
  // Without an expected checksum nothing is checked, so nothing is hashed.
  const std::string expected = json_field_text(current, "sha256");
  std::optional<SystemSha256> hash;
  if (!expected.empty()) {
    auto created_hash = SystemSha256::create();
    if (!created_hash) return local_error(created_hash.error());
    hash.emplace(std::move(created_hash).value());
  }
  {
    auto out = files::File::create(part);
    if (!out) return local_error(out.error());
    if (Status fetched = fetch_to_file(client, id_path + "/content", out.value(), hash ? &*hash : nullptr, progress);
        !fetched)
      return fetched;
  }
  if (hash) {
    auto actual = hash->finish_hex();
    if (!actual) return local_error(actual.error());
    if (!same_checksum(actual.value(), expected)) {
      (void)files::remove(part);
      return api::plain_error(checksum_mismatch_text);
    }
  }
  // One atomic replace: the old target stays until the new content is whole.
  if (Status moved = files::rename_replace(part, local_path); !moved) return local_error(moved.error());
  return {};
}

Result<std::string> send_file_to_place(const api::Client& client, std::string_view device_id,
                                       const std::wstring& local_path, std::string_view place,
                                       const Progress& progress) {
  api::ApiResult reply = api::request(client, "POST", "/api/devices/" + api::path_segment(device_id) + "/commands/fs.places",
                                      nlohmann::json::object());
  if (!reply) return std::move(reply).error();
  const nlohmann::json& r = reply.value();
  const nlohmann::json places = r.is_object() && r.contains("data") && r["data"].is_array() ? r["data"] : nlohmann::json::array();
  auto base = find_place_path(places, place);
  if (!base) base = find_place_path(places, "Namizje");
  if (!base) return api::plain_error(no_desktop_text);
  const StemAndExtension name = split_extension(local_name(local_path));
  for (unsigned attempt = 1;; ++attempt) {
    const std::string remote = place_path(*base, name, attempt);
    api::ApiResult sent = upload_transfer(client, device_id, local_path, remote, false, progress);
    if (sent) return remote;
    if (place == "Namizje" || attempt == 20) return std::move(sent).error();
  }
}

}  // namespace vv::transfer
