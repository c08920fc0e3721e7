/*
 * Supplies the program's fixed configuration, with the version taken from the build's settings,
 * and builds it on a separate thread with an 8 MiB stack, returning the result or raising again
 * what that thread caught.
 */
#include "app/config.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "program_config.hpp"

namespace harvo::app {

AppConfig app_config() {
  AppConfig c;
  c.product_name = "ハルボ";
  c.version = std::string(config::kVersion);
  c.identifier = "jp.harvo.app";
  c.entry = "index.html";
  c.window.title = c.product_name;
  return c;
}

AppConfig build_app_config() {
  struct Job {
    AppConfig config;
    std::exception_ptr failure;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 8 << 20 is 8,388,608 bytes, the 8 MiB that the message below names.
  pthread_attr_setstacksize(&attr, std::size_t{8} << 20);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        try {
          j->config = app_config();
        } catch (...) {
          // The exception is carried out in `failure`, because nothing may leave the thread's
          // function.
          j->failure = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(1);
  }
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return std::move(job.config);
}

}  // namespace harvo::app
