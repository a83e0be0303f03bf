#include "ravik/receiver.h"

#include <thread>

#include "base/file.h"
#include "base/files.h"
#include "base/process_launch.h"
#include "base/utf.h"
#include "transfer/transfer.h"
#include "update/zip_reader.h"

namespace vv::ravik {
namespace {

constexpr const char* mismatch_text = "Preneseni sprejemnik se ne ujema s strežnikom. Ni zagnan.";
constexpr const char* incomplete_text = "Paket sprejemnika je nepopoln.";
// Nothing a receiver needs comes near this; a package that unpacks larger is refused.
constexpr std::uint64_t max_unpacked_bytes = 2ull << 30;

std::string system_text(DWORD code) { return files::system_message(code); }

// The archive's files into the folder; names that would leave it refuse the whole package.
Status unpack(files::File& file, const std::wstring& folder) {
  auto size = file.size();
  if (!size) return std::move(size).error();
  update::zip::Source source;
  source.size = size.value();
  files::File* f = &file;
  source.read_at = [f](std::uint64_t offset, void* buf, std::size_t n) { return f->read_at(offset, buf, n); };
  auto archive = update::zip::open(std::move(source));
  if (!archive) return std::move(archive).error();
  std::uint64_t total = 0;
  std::string buf(65536, '\0');
  for (std::size_t i = 0; i < archive->entries.size(); ++i) {
    const auto& e = archive->entries[i];
    if (!update::zip::is_enclosed_name(e.name) || e.name.starts_with("/") || e.name.starts_with("\\"))
      return make_error("nedovoljeno ime v paketu");
    if (update::zip::is_symlink(e)) continue;
    std::wstring relative = widen(e.name);
    for (auto& c : relative)
      if (c == L'/') c = L'\\';
    const std::wstring target = files::join(folder, relative);
    if (e.name.ends_with('/')) {
      (void)files::create_dirs(target);
      continue;
    }
    (void)files::create_dirs(files::parent(target));
    auto reader = update::zip::open_entry(archive.value(), i);
    if (!reader) return std::move(reader).error();
    auto out = files::File::create(target);
    if (!out) return std::move(out).error();
    for (;;) {
      auto got = reader->read(buf.data(), buf.size());
      if (!got) return std::move(got).error();
      if (got.value() == 0) break;
      total += got.value();
      if (total > max_unpacked_bytes) return make_error("paket je prevelik");
      if (Status w = out->write_all(buf.data(), got.value()); !w) return w;
    }
  }
  return {};
}

// The program is what was checked when it was unpacked: its own SHA-256 against the stored one.
bool program_intact(const Paths& p) {
  if (!transfer::is_regular_file(p.program)) return false;
  auto stored = files::read_all(p.program_hash);
  auto actual = transfer::sha256_file(p.program);
  return stored && actual && marker_matches(stored.value(), actual.value());
}

// A prepared folder is started as it is: the marker names the package and the
// program is a plain file; its own SHA-256, where one was kept, must still match.
bool prepared_already(const Paths& p, const ExpectedPackage& package) {
  auto marker = files::read_all(p.marker);
  if (!marker || !marker_matches(marker.value(), package.sha256)) return false;
  if (!files::exists(p.program_hash)) return transfer::is_regular_file(p.program);
  return program_intact(p);
}

Status prepare(const Paths& p, const ExpectedPackage& package, const api::Client& client) {
  if (!files::create_dirs(p.base)) return make_error("Mape ni mogoče ustvariti: " + system_text(GetLastError()));
  {
    auto out = files::File::create(p.download);
    if (!out) return make_error("Prenos ni mogoč: " + out.error().message);
    std::uint64_t received = 0;
    Status got = api::download(
        client, "/api/ravik/receiver",
        [&](std::string_view piece) -> Status {
          received += piece.size();
          // More than was announced can only be a wrong package: stop at once.
          if (received > package.size) return make_error(mismatch_text);
          return out->write_all(piece.data(), piece.size());
        },
        nullptr);
    if (!got) {
      if (got.error().message == mismatch_text) {
        out->close();
        (void)files::remove(p.download);
        return make_error(mismatch_text);
      }
      return make_error("Prenos sprejemnika ni uspel: " + got.error().message);
    }
  }
  auto sum = transfer::sha256_file(p.download);
  if (!sum) return std::move(sum).error();
  const std::uint64_t size = files::size_of(p.download).value_or(0);
  if (sum.value() != package.sha256 || size != package.size) {
    (void)files::remove(p.download);
    return make_error(mismatch_text);
  }
  (void)files::remove_tree(p.unpack);
  if (!files::create_dirs(p.unpack)) return make_error(system_text(GetLastError()));
  // Only an archive that cannot be opened keeps the unpacker from starting;
  // whatever fails inside it makes the package incomplete.
  Status unpacked;
  if (auto archive = files::File::open_read(p.download); !archive) {
    unpacked = make_error("Razširjanje ni uspelo: " + archive.error().message);
  } else if (Status inside = unpack(archive.value(), p.unpack); !inside) {
    unpacked = make_error(incomplete_text);
  }
  (void)files::remove(p.download);
  if (!unpacked) {
    (void)files::remove_tree(p.unpack);
    return unpacked;
  }
  if (!transfer::is_regular_file(files::join(p.unpack, L"Ravik.exe"))) {
    (void)files::remove_tree(p.unpack);
    return make_error(incomplete_text);
  }
  (void)files::remove_tree(p.version);
  if (!MoveFileExW(p.unpack.c_str(), p.version.c_str(), MOVEFILE_WRITE_THROUGH))
    return make_error(system_text(GetLastError()));
  auto program_sum = transfer::sha256_file(p.program);
  if (!program_sum) return std::move(program_sum).error();
  if (Status w = files::write_all(p.program_hash, program_sum.value()); !w) return w;
  if (Status w = files::write_all(p.marker, package.sha256); !w) return w;
  return {};
}

void pipe_reader_thread(std::shared_ptr<RunState> state, OwnedHandle out, HWND window) {
  for (;;) {
    char m[5];
    std::size_t have = 0;
    bool ended = false;
    while (have < sizeof m) {
      DWORD got = 0;
      if (!ReadFile(out.get(), m + have, static_cast<DWORD>(sizeof m - have), &got, nullptr) || got == 0) {
        ended = true;
        break;
      }
      have += got;
    }
    const PipeStep step = ended ? PipeStep{RunStateValue::Stopped, false} : pipe_step(std::string_view(m, 5));
    {
      std::lock_guard lock(state->lock);
      state->value = step.state;
    }
    wake_window(window);
    if (!step.keep_reading) return;
  }
}

void receiver_thread(Answer<StartOutcome> answer, ExpectedPackage package, api::Client client, Paths paths) {
  StartOutcome outcome = paths.base.empty() ? StartOutcome(make_error("Mapa LOCALAPPDATA ni na voljo."))
                                            : prepare_and_start(paths, package, client, answer.window);
  answer.send(std::move(outcome));
}

}  // namespace

RunStateValue read_state(RunState& state) {
  std::lock_guard lock(state.lock);
  return state.value;
}

Paths package_paths(const std::wstring& local_app_data, std::string_view sha256) {
  Paths p;
  if (local_app_data.empty()) return p;
  const std::wstring h16 = widen(version_name(sha256));
  p.base = files::join(files::join(local_app_data, L"VelostranVuvi"), L"Ravik");
  p.version = files::join(p.base, h16);
  p.program = files::join(p.version, L"Ravik.exe");
  p.marker = files::join(p.version, L".preverjeno");
  p.program_hash = files::join(p.version, L".ravik-sha256");
  p.download = files::join(p.base, h16 + L".zip.part");
  p.unpack = files::join(p.base, h16 + L".part");
  return p;
}

std::wstring local_app_data() { return files::env(L"LOCALAPPDATA"); }

StartOutcome prepare_and_start(const Paths& p, const ExpectedPackage& package, const api::Client& client,
                               HWND window) {
  if (!prepared_already(p, package)) {
    if (Status made = prepare(p, package, client); !made) return std::move(made).error();
    if (!program_intact(p)) return make_error(mismatch_text);
  }

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
  if (!CreatePipe(&in_read, &in_write, &inherit, 0)) return make_error("Ravik nima vhodne povezave.");
  OwnedHandle child_in(in_read), our_in(in_write);
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return make_error("Ravik nima izhodne povezave.");
  OwnedHandle our_out(out_read), child_out(out_write);
  // Only the child's ends are inherited.
  SetHandleInformation(our_in.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(our_out.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in.get();
  startup.hStdOutput = child_out.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring line = command_line(p.program, {L"--background", L"--vuvi-pipe"});
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(p.program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, p.version.c_str(), &startup,
                      &info))
    return make_error("Ravika ni mogoče zagnati: " + system_text(GetLastError()));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  child_in.reset();
  child_out.reset();

  auto state = std::make_shared<RunState>();
  const Status reading = start_detached("ravik-pipe", [state, out = std::move(our_out), window]() mutable {
    pipe_reader_thread(state, std::move(out), window);
  });
  if (!reading) return std::move(reading).error();
  return Started{std::move(state), std::move(our_in)};
}

void drop_receiver(Receiver& r) {
  r.stdin_write.reset();
  r.running.reset();
}

void start_receiver(Receiver& r, HWND window, const api::Client& client, const ExpectedPackage& package) {
  drop_receiver(r);
  r.last_error.clear();
  Paths paths = package_paths(local_app_data(), package.sha256);
  auto started = start_worker<StartOutcome>(
      "ravik-start", window, [package, client, paths = std::move(paths)](Answer<StartOutcome> answer) mutable {
        receiver_thread(std::move(answer), std::move(package), std::move(client), std::move(paths));
      });
  if (!started) {
    r.start.drop();
    r.last_error = started.error().message;
    return;
  }
  r.start = std::move(started).value();
}

void take_start_outcome(Receiver& r) {
  std::optional<StartOutcome> outcome = r.start.take();
  if (!outcome) return;
  if (outcome->ok()) {
    drop_receiver(r);
    r.running = std::move(outcome->value().state);
    r.stdin_write = std::move(outcome->value().stdin_write);
  } else {
    r.last_error = outcome->error().message;
  }
}

}  // namespace vv::ravik
