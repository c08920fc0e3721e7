#include "platform/background_tasks.hpp"

namespace harvo::platform {

BackgroundTasks::~BackgroundTasks() {
  std::list<Task> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(tasks_);
  }
  // All are asked first, so the waits overlap; joined outside the lock, which an ending task takes.
  for (Task& t : running) t.thread.request_stop();
  for (Task& t : running) t.thread.join();
}

void BackgroundTasks::start(std::function<void(std::stop_token)> work) {
  std::lock_guard lock(mutex_);
  join_ended();
  Task& task = tasks_.emplace_back();
  try {
    task.thread = std::jthread([this, &task, work = std::move(work)](std::stop_token stop) {
      work(stop);
      std::lock_guard done_lock(mutex_);
      task.done = true;
    });
  } catch (...) {
    tasks_.pop_back();  // no thread: nothing to wait for
    throw;
  }
}

void BackgroundTasks::join_ended() {
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (it->done) {
      it->thread.join();
      it = tasks_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace harvo::platform
