/*
 * Turns the server's update reply into exactly one dialog: a message that the console is current,
 * a message that an open session prevents the update, or a confirmation that carries the update
 * job. The cases are tested in that order, so a console without a newer version says so even
 * during a session. Nothing is downloaded here; the job is made by the function handed to the
 * confirmation.
 */
#include "shell/offer_dialog.h"

#include <cstdio>

#include "base/product.h"
#include "remote/session_registry.h"
#include "shell/update_job.h"
#include "update/offer.h"

namespace vv::shell {
namespace {

constexpr const char* k_title = "Posodobitev konzole";

// Divides by 1024 * 1024: 15728640 bytes give "15.0".
std::string size_in_mib(std::uint64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return buf;
}

}  // namespace

pages::DialogState offer_dialog(const api::Client& client, const nlohmann::json& reply) {
  const std::string own(program_version);
  const update::Offer offer = update::read_offer(reply);
  if (!offer.newer) return pages::dialog::Message{kit::dialog_message(k_title, "Imate najnovejšo različico (" + own + ").")};
  if (remote::open_session_count() != 0) {
    return pages::dialog::Message{kit::dialog_message(
        k_title, "Na voljo je različica " + offer.version + " (imate " + own +
                     "). Med sejo konzole ne posodobim \xE2\x80\x93 zaprite seje in poskusite znova.")};
  }
  std::string text =
      "Na voljo je različica " + offer.version + " (" + size_in_mib(offer.size_bytes) + " MB). Imate " + own + ".";
  if (!offer.release_notes.empty()) text += "\n\nKaj je novo: " + offer.release_notes;
  text += "\n\nReriziv se bo po prenosu sama znova zagnala.";
  // The client is held only by the maker: a cancelled dialog lets go of it.
  return pages::dialog::JobConfirm{kit::dialog_confirm(k_title, std::move(text), "Posodobi zdaj", false),
                            [client](const kit::Dialog&) { return make_console_update_job(client); }, update_job_tag,
                            update_staged};
}

}  // namespace vv::shell
