/*
 * Turns an update reply into one of three dialogs and puts it in the caller's slot. The version is
 * compared first, then open sessions are counted, and only when both allow it does the user get a
 * question, whose slot also carries the update job's factory, the client and the job tag.
 */
#include "update/offer_dialog.h"

#include <cstdio>

#include "base/utf.h"
#include "remote/session_registry.h"
#include "sha256/sha256.h"
#include "shell/update_job.h"
#include "update/version.h"

namespace vv::update {
namespace {

constexpr const char* k_title = "Posodobitev konzole";

std::string size_in_mib(const nlohmann::json& package) {
  char buf[32];
  // 15728640 bytes read as 15.0, an unreadable size as 0.0. Even the largest 64-bit size takes
  // only 16 characters, so the buffer has room.
  std::snprintf(buf, sizeof buf, "%.1f",
                static_cast<double>(sha256::record_size(package).value_or(0)) / 1048576.0);
  return buf;
}

}  // namespace

void offer_dialog(shell::DialogSlot& slot, const api::Client& client, const nlohmann::json& reply) {
  const std::string own(program_version);
  nlohmann::json package = nlohmann::json::object();
  if (reply.is_object()) {
    if (const auto it = reply.find("package"); it != reply.end()) package = *it;
  }
  const std::string version = sha256::record_text(package, "version");
  if (version.empty() || !is_newer(version)) {
    slot = shell::DialogSlot{kit::dialog_message(k_title, "Imate najnovejšo različico (" + own + ").")};
    return;
  }
  // Counted after the version test, so the user still learns of the new version while a session is
  // open.
  if (remote::open_session_count() != 0) {
    slot = shell::DialogSlot{kit::dialog_message(
        k_title, "Na voljo je različica " + version + " (imate " + own +
                     "). Med sejo konzole ne posodobim \xE2\x80\x93 zaprite seje in poskusite znova.")};
    return;
  }
  std::string text = "Na voljo je različica " + version + " (" + size_in_mib(package) + " MB). Imate " + own + ".";
  const std::string notes = trim_blanks(sha256::record_text(package, "releaseNotes"));
  if (!notes.empty()) text += "\n\nKaj je novo: " + notes;
  text += "\n\nReriziv se bo po prenosu sama znova zagnala.";
  slot = shell::DialogSlot{kit::dialog_confirm(k_title, std::move(text), "Posodobi zdaj", false),
                           shell::make_console_update_job, client, shell::update_job_tag};
}

}  // namespace vv::update
