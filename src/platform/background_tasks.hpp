#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

namespace harvo::platform {

// Work that runs beside the window's thread (an update check, an update installation) and reaches
// values that its owner holds. Destroying the owner asks every task still running to stop and
// waits until all have ended, so no task outlives what it points at. A task stops at its next safe
// point: a transfer ends, an installation that has begun is finished.
class BackgroundTasks {
 public:
  BackgroundTasks() = default;
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  // Runs `work` on a thread of its own; its token tells it when the owner goes away.
  void start(std::function<void(std::stop_token)> work);

 private:
  struct Task {
    std::jthread thread;
    bool done = false;
  };
  // Joins the tasks that have ended (their threads keep their stacks until joined).
  void join_ended();

  std::mutex mutex_;
  std::list<Task> tasks_;
};

}  // namespace harvo::platform
