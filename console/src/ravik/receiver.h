#pragma once
// The mirroring receiver on this computer: the package the server offers is
// downloaded, checked against its size and SHA-256, unpacked into a version
// folder of its own and started with pipes; its five-byte messages tell the
// card its state. The main window keeps a Receiver and runs its steps.
#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/api.h"
#include "base/handle.h"
#include "base/result.h"
#include "base/worker.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "ravik/receiver_rules.h"

namespace vv::ravik {

// Written by the pipe reader, read by the card, each time under the lock.
struct RunState {
  std::mutex lock;
  RunStateValue value = RunStateValue::Starting;
};
RunStateValue read_state(RunState& state);

struct Started {
  std::shared_ptr<RunState> state;
  OwnedHandle stdin_write;  // held open, never written
};
using StartOutcome = Result<Started>;

struct Receiver {
  Pending<StartOutcome> start;  // a start under way
  std::string last_error;
  std::shared_ptr<RunState> running;
  OwnedHandle stdin_write;
};

// The folders of one package, all under the local application data folder.
struct Paths {
  std::wstring base, version, program, marker, program_hash, download, unpack;
};
Paths package_paths(const std::wstring& local_app_data, std::string_view sha256);
// The folder the LOCALAPPDATA environment variable names; empty when it is unset.
std::wstring local_app_data();

// Forgets a running receiver: its input is closed; the process is left alone.
void drop_receiver(Receiver& r);
// Starts the receiver thread for the package (a running receiver is dropped first).
void start_receiver(Receiver& r, HWND window, const api::Client& client, const ExpectedPackage& package);
// Per frame: takes a finished start's outcome.
void take_start_outcome(Receiver& r);

// The receiver thread's work: prepare the version folder when needed, check
// the program's own SHA-256 and start it with pipes; the reader thread then
// follows its messages and wakes the window.
StartOutcome prepare_and_start(const Paths& paths, const ExpectedPackage& package, const api::Client& client,
                               HWND window);

// The page "Ravik": heading, state card and the start button.
struct CardInput {
  bool visible = false;
  std::optional<ExpectedPackage> package;
};
void draw_receiver_card(Receiver& r, kit::Ui& ui, const api::Client& client, HWND window, const CardInput& in,
                        const gfx::Rect& body);

}  // namespace vv::ravik
