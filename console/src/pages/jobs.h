#pragma once
// One-shot jobs of the dialog slot: a confirmed question makes its job, which
// runs on a worker thread of its own; the slot acts on the reply by the
// flow's kind text (dialog_flow.cpp).
#include <functional>
#include <memory>
#include <utility>

#include "api/api.h"
#include "kit/dialog.h"

namespace vv::pages {

struct Job {
  virtual ~Job() = default;
  // Runs once, on its worker.
  virtual api::ApiResult run() = 0;
};
using JobBox = std::unique_ptr<Job>;

// Turns the confirmed dialog (its answers) into the job to run.
using JobMaker = std::function<JobBox(const kit::Dialog&)>;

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

}  // namespace vv::pages
