/*
 * Moves documents between this machine and the customer's and reports the outcome as notices on
 * the shared session state. The starters pass their arguments to a detached thread and return at
 * once; the thread bodies then work through their files one after another. Printing at the
 * customer uploads a PDF and follows its transfer, while print_jobs_thread works the other way,
 * polling a list, downloading new PDFs and opening them. The file dialog and agent command are
 * kept here behind a lock, and both are empty functions until set_file_tools has run.
 */
#include "remote/file_workers.h"

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "api/request_path.h"
#include "base/files.h"
#include "base/json_fields.h"
#include "base/process_launch.h"
#include "base/srw_lock.h"
#include "base/utf.h"
#include "base/wipe.h"
#include "base/worker.h"
#include "log/log.h"
#include "session/print_rules.h"
#include "transfer/transfer.h"
#include "transfer/transfer_rules.h"

namespace vv::remote {
namespace {

// Guards g_tools, which set_file_tools may replace while another thread copies it.
SrwLock g_tools_lock;
FileTools g_tools;

using namespace std::chrono_literals;

// Ceilings in bytes on what one download may bring: 1 MiB for the job list and 64 MiB for a single
// document.
constexpr std::size_t job_list_limit = 1048576;
constexpr std::size_t job_content_limit = 67108864;

std::wstring print_folder() { return files::join(files::temp_dir(), L"VelostranVuvi-tisk"); }

// Either flag is enough to stop the polling; both are atomics because other threads set them.
bool session_over(const SessionShared& s) { return s.customer_ended.load() || s.window_closed.load(); }

// One file printed at the customer: the failure text, or none when it is done
// (queued, or followed as far as it could be).
std::optional<std::string> print_one(const std::string& device_id, SessionShared& s, const api::Client& client,
                                     const std::wstring& path, const std::string& name) {
  // Checked before the upload, so a file with another name costs no transfer.
  if (!session::pdf_file_name(name)) return std::string("Za tiskanje izberite dokument PDF.");
  api::ApiResult sent = transfer::upload_transfer(client, device_id, path, "print", true, nullptr);
  if (!sent) return sent.error().message;
  nlohmann::json current = std::move(sent).value();
  const std::string id = json_field_text(current, "id");
  if (id.empty()) return std::string("Strežnik ni vrnil oznake izpisa.");
  // The 100 seconds start after the upload and include the time spent in requests, so at one poll
  // every 2 seconds there are at most about 50. The steady clock keeps a change of the system time
  // from stretching or cutting the wait.
  const auto deadline = std::chrono::steady_clock::now() + 100s;
  const std::string not_confirmed = "Stanje izpisa »" + name + "« še ni potrjeno. Preverite ga med Prenosi.";
  for (;;) {
    // The upload's own reply is examined first, so a transfer that has already completed or failed
    // returns without a sleep.
    switch (transfer::transfer_state(current)) {
      case transfer::TransferState::Completed:
        show_notice(s, "Windows je sprejel »" + name + "« v čakalno vrsto tiskalnika.", 6000);
        return std::nullopt;
      case transfer::TransferState::Failed:
        return transfer::failure_text(current, "Izpis ni uspel.");
      case transfer::TransferState::Running:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // Running out of time is not a failure: the document may still print, so the user gets a
      // notice and the caller gets no failure text. A state request that fails below ends the same
      // way.
      show_notice(s, not_confirmed, 8000);
      return std::nullopt;
    }
    std::this_thread::sleep_for(2s);
    api::ApiResult next = api::request(client, "GET", "/api/transfers/" + api::path_segment(id));
    if (!next) {
      show_notice(s, not_confirmed, 8000);
      return std::nullopt;
    }
    current = std::move(next).value();
  }
}

// One print job: fetched, stored, announced and opened; false when the fetch failed.
bool take_print_job(const std::string& session_id, const std::string& ticket, const api::Client& client,
                    SessionShared& s, const std::string& id, const std::string& title) {
  // The id enters this path and the file name below as it stands, so the caller must have passed
  // it through valid_print_job_id first.
  auto content = api::get_with_viewer_ticket(
      client, "/api/remote/" + api::path_segment(session_id) + "/print-jobs/" + id + "/content", ticket,
      job_content_limit);
  if (!content) return false;
  const std::wstring folder = print_folder();
  (void)files::create_dirs(folder);
  // The folder is created again for each job, so one deleted during the session comes back. A
  // folder that cannot be made shows up as a failed write on the next step.
  const std::wstring path = files::join(folder, widen(id) + L".pdf");
  // True although nothing was stored: the id stays in the caller's seen set, and the job is not
  // downloaded again.
  if (!files::write_all(path, content.value())) return true;
  log::event("print job " + id + " " + std::to_string(content->size()) + " bytes");
  show_notice(s, "Stranka je natisnila »" + title + "«, odpiram PDF.", 6000);
  // The Windows folder's own explorer, never one saved beside the console.
  const std::wstring explorer = windows_program(L"explorer.exe");
  // Given a file path, Explorer opens it in the program registered for PDF files.
  if (!explorer.empty()) (void)launch_process(explorer, {path});
  return true;
}

}  // namespace

void send_to_desktop_thread(SendFilesRequest r) {
  // The request is held by value, so its Session keeps this state alive for as long as the thread
  // runs.
  SessionShared& s = *r.session;
  std::vector<std::wstring> chosen;
  // A list that is present but empty means nothing was copied and gets a notice; an absent list
  // asks with the dialog, where cancelling ends quietly.
  if (r.files) {
    if (r.files->empty()) {
      show_notice(s, "V odložišču ni datotek.", 4000);
      return;
    }
    chosen = std::move(*r.files);
  } else {
    if (r.choose) chosen = r.choose(r.window, L"Pošlji datoteke na namizje stranke", L"", L"");
    if (chosen.empty()) return;
  }
  // Told once, before the first file goes, so the last notice is a file's own.
  std::vector<std::wstring> regular;
  // Moving a path out empties the string but leaves the element in chosen, so the two sizes can
  // still be compared: three paths with one folder give 2 against 3, and the notice appears.
  for (std::wstring& path : chosen)
    if (transfer::is_regular_file(path)) regular.push_back(std::move(path));
  if (regular.size() != chosen.size()) show_notice(s, "Mape se ne pošiljajo, samo datoteke.", 6000);
  for (const std::wstring& path : regular) {
    const std::string name = transfer::local_name(path);
    // A size that cannot be read becomes 0, which is then the total given to percent.
    const std::uint64_t size = files::size_of(path).value_or(0);
    auto sent = transfer::send_file_to_place(r.client, r.device_id, path, "Namizje", [&](std::uint64_t done) {
      show_notice(s, "Pošiljam " + name + ": " + std::to_string(transfer::percent(done, size)) + " %", 4000);
    });
    // A failed file gets its own notice and the loop goes on with the next one.
    if (sent) show_notice(s, name + " je na namizju stranke.", 8000);
    else show_notice(s, name + ": pošiljanje ni uspelo – " + sent.error().message, 10000);
  }
}

bool send_files(SendFilesRequest request) {
  // The lambda is mutable so that the request can be moved on to the thread body instead of
  // copied.
  return start_detached("remote-send-files", [r = std::move(request)]() mutable { send_to_desktop_thread(std::move(r)); })
      .ok();
}

void print_at_customer_thread(std::string device_id, Session session, api::Client client, HWND window,
                              ChooseFiles choose) {
  // Without a dialog function there is nothing to ask with; a cancelled dialog gives an empty list
  // and the loop does nothing.
  if (!choose) return;
  const std::vector<std::wstring> chosen = choose(window, L"Natisni dokument pri stranki", L"Dokumenti PDF", L"*.pdf");
  for (const std::wstring& path : chosen) {
    const std::string name = transfer::local_name(path);
    show_notice(*session, "Pošiljam »" + name + "« v tiskanje pri stranki …", 4000);
    // print_one follows one document to its end, so a slow one can hold back the next for 100
    // seconds or more.
    if (auto failure = print_one(device_id, *session, client, path, name))
      show_notice(*session, "Tiskanje »" + name + "« ni uspelo: " + *failure, 8000);
  }
}

bool print_at_customer(std::string device_id, Session session, api::Client client, HWND window, ChooseFiles choose) {
  return start_detached("remote-print", [=]() mutable {
           print_at_customer_thread(std::move(device_id), std::move(session), std::move(client), window,
                                    std::move(choose));
         })
      .ok();
}

// Ends when the session is over, or when the list cannot be fetched from the fourth cycle on. Both
// ways out wipe this thread's copy of the ticket.
void print_jobs_thread(std::string session_id, std::string viewer_ticket, api::Client client, Session session) {
  SessionShared& s = *session;
  std::set<std::string> seen;
  for (std::uint64_t cycle = 1;; ++cycle) {
    // One cycle waits 8 times 500 ms, about 4 seconds, in short steps so that the end of the
    // session is noticed within half a second.
    for (int i = 0; i < 8; ++i) {
      if (session_over(s)) {
        wipe(viewer_ticket);
        return;
      }
      std::this_thread::sleep_for(500ms);
    }
    if (!session::print_list_cycle(cycle)) continue;
    auto list = api::get_with_viewer_ticket(client, "/api/remote/" + api::path_segment(session_id) + "/print-jobs",
                                            viewer_ticket, job_list_limit);
    if (!list) {
      // Failures in the first three cycles are tolerated; from the fourth, after about 16 seconds
      // of waiting, one failed fetch stops the polling.
      if (cycle >= 4) break;
      continue;
    }
    // Parsing with exceptions turned off gives a discarded value for bad JSON, which is not an
    // array, so the cycle is skipped.
    const auto jobs = nlohmann::json::parse(list.value(), nullptr, false);
    if (!jobs.is_array()) continue;
    for (const auto& job : jobs) {
      if (!job.is_object()) continue;
      const std::string id = json_field_text(job, "id");
      // The id is recorded before the download, so a job listed again, even twice in one reply, is
      // taken once. A failed download removes it, and a later list can offer it again.
      if (!session::valid_print_job_id(id) || !seen.insert(id).second) continue;
      if (!take_print_job(session_id, viewer_ticket, client, s, id, session::print_job_title(job))) seen.erase(id);
    }
  }
  wipe(viewer_ticket);
}

void printer_status_thread(AgentCommand run, Session session) {
  api::ApiResult reply = run("printer.status", nlohmann::json::object(), 60);
  if (!reply) show_notice(*session, "Preverjanje ni uspelo: " + reply.error().message, 10000);
  else show_notice(*session, session::printer_status_text(reply.value()), 10000);
}

bool check_printer(AgentCommand run, Session session) {
  if (!run) return false;
  // Shown before the thread starts, so this text cannot replace the result.
  show_notice(*session, "Preverjam »Velostran Printer« pri stranki …", 4000);
  return start_detached("remote-printer", [run = std::move(run), session = std::move(session)] {
           printer_status_thread(run, session);
         })
      .ok();
}

void set_file_tools(FileTools tools) {
  std::lock_guard lock(g_tools_lock);
  g_tools = std::move(tools);
}

FileTools file_tools() {
  // Returns a copy, so the lock is not held while a caller keeps a dialog open or waits for the
  // agent.
  std::lock_guard lock(g_tools_lock);
  return g_tools;
}

}  // namespace vv::remote
