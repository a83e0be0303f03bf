/*
 * Runs the check and download of a console update as a job and turns the outcome into a JSON reply
 * or an error text. The job passes its client to the download function, which holds the folder
 * lock only while checking and staging. The reply handler installs nothing itself: it sets a flag
 * in the effects and opens no further dialog.
 */
#include "shell/update_job.h"

#include <mutex>
#include <utility>

#include "update/update.h"

namespace vv::shell {
namespace {

struct ConsoleUpdateJob final : pages::Job {
  explicit ConsoleUpdateJob(api::Client c) : client(std::move(c)) {}
  // Moves the client out, so a job can run only once.
  api::ApiResult run() override { return download_console_update_job(std::move(client)); }
  api::Client client;
};

}  // namespace

api::ApiResult download_console_update_job(api::Client client) {
  Result<std::optional<std::string>> outcome = std::optional<std::string>();
  {
    // Waits for a background check under way; it usually leaves this very package staged.
    std::lock_guard<std::mutex> lock(update::folder_lock());
    outcome = update::check_and_stage(client);
  }
  client.reset();
  if (!outcome) return api::plain_error("Prenos posodobitve ni uspel: " + outcome.error().message);
  if (!outcome.value()) return api::plain_error("Posodobitev ni več na voljo.");
  return nlohmann::json{{"version", *outcome.value()}};
}

pages::JobBox make_console_update_job(api::Client client) { return std::make_unique<ConsoleUpdateJob>(std::move(client)); }

std::optional<kit::Dialog> update_staged(kit::Ui&, pages::DialogEffects& fx, const nlohmann::json&) {
  fx.install_update = true;
  return std::nullopt;
}

}  // namespace vv::shell
