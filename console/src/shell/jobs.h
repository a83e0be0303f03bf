#pragma once
// One-shot jobs that the main window runs on its job worker thread; the reply
// goes back to the window, routed by the job's tag.
#include <memory>

#include "api/api.h"

namespace vv::shell {

struct Job {
  virtual ~Job() = default;
  // Runs once, on the worker thread.
  virtual api::ApiResult run() = 0;
};
using JobBox = std::unique_ptr<Job>;
// Makes the job when it is to start; the argument is what the job will hold.
using JobFactory = JobBox (*)(api::Client client);

}  // namespace vv::shell
