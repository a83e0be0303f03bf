#pragma once
// The main window's slot for the dialog it shows next, with the job to start
// when the technician confirms it.
#include <optional>
#include <string>

#include "kit/dialog.h"
#include "shell/jobs.h"

namespace vv::shell {

struct DialogSlot {
  std::optional<kit::Dialog> dialog;
  // Made only on confirmation; on cancellation the factory and its argument are dropped.
  JobFactory job_factory = nullptr;
  api::Client job_argument;
  std::string job_tag;  // routes the job's reply
};

}  // namespace vv::shell
