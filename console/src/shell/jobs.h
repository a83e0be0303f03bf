#pragma once
// One-shot jobs that the main window runs on its job worker thread; the reply
// goes back to the window, routed by the job's tag.
#include <functional>
#include <memory>
#include <utility>

#include "api/api.h"

namespace vv::shell {

struct Job {
  virtual ~Job() = default;
  // Runs once, on the worker thread.
  virtual api::ApiResult run() = 0;
};
using JobBox = std::unique_ptr<Job>;

// A job of one call that holds what it needs; the call is dropped once it ran,
// so the client it holds goes with it.
struct CallJob final : Job {
  explicit CallJob(std::function<api::ApiResult()> c) : call(std::move(c)) {}
  api::ApiResult run() override {
    api::ApiResult result = call();
    call = nullptr;
    return result;
  }
  std::function<api::ApiResult()> call;
};
// Makes the job when it is to start; the argument is what the job will hold.
using JobFactory = JobBox (*)(api::Client client);

}  // namespace vv::shell
