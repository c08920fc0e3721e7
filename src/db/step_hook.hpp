#pragma once

// The points of a change to the files on disk at which tests stop the process, to show that a
// kill there loses nothing. Each change names its own steps with an enum of its own.

#include <atomic>

namespace harvo::db {

template <class Step>
class StepHook {
 public:
  using Hook = void (*)(Step);
  // Called at each step of every such change from then on; nothing is called by default.
  static void set(Hook hook) { hook_.store(hook); }
  static void reached(Step step) {
    if (Hook hook = hook_.load()) hook(step);
  }

 private:
  static inline std::atomic<Hook> hook_{nullptr};
};

}  // namespace harvo::db
