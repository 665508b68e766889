// A test-only shared library, loaded into a real server with LD_PRELOAD, that makes two system
// calls misbehave while a file exists, so that a test can switch a fault on after start-up:
//   VENTRASK_FAIL_THREADS=FILE  pthread_create fails with EAGAIN (a thread limit reached)
//   VENTRASK_SLOW_RANDOM=FILE   getrandom sleeps a second first (a session's token is drawn
//                               between the session door and the session's start)
// Otherwise every call goes to the C library's own function.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool switchedOn(const char* variable) {
  const char* path = std::getenv(variable);
  struct stat st;
  return path && *path && stat(path, &st) == 0;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create create = real<Create>("pthread_create");
  if (switchedOn("VENTRASK_FAIL_THREADS")) return EAGAIN;
  return create(thread, attr, start, arg);
}

ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  using Random = ssize_t (*)(void*, size_t, unsigned int);
  static const Random random = real<Random>("getrandom");
  if (switchedOn("VENTRASK_SLOW_RANDOM")) sleep(1);
  return random(buffer, length, flags);
}

}
