#include "platform/server/program_thread.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "app/app.h"
#include "display/display.h"
#include "display/fonts.h"
#include "display/input.h"
#include "display/program_end.h"
#include "program/program.h"
#include "platform/server/server_platform.h"

namespace ventrask {

namespace {

std::string scaleText(double scale) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", scale);
  return text;
}

}  // namespace

ProgramThreads::~ProgramThreads() {
  // What still runs here was given up on at stop() (the server's Impl is then kept alive
  // for it); detaching lets the process end.
  for (Running& r : threads_)
    if (r.thread.joinable()) r.thread.detach();
}

void ProgramThreads::start(std::shared_ptr<SessionChannel> channel, long id, std::string peer,
                           Holds holds) {
  joinEnded();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  try {
    if (beforeStart_) beforeStart_();
    std::thread thread([this, channel, id, peer, ended, holds = std::move(holds)]() mutable {
      run(std::move(channel), id, std::move(peer), std::move(holds));
      ended->store(true);
    });
    std::lock_guard lock(mutex_);
    threads_.push_back(Running{id, std::move(thread), ended});
  } catch (const std::exception& e) {
    // No thread (a thread or memory limit): this session is refused, the others go on.
    log_.line("session " + std::to_string(id) + " refused for " + peer +
              ": its program cannot start: " + e.what());
    channel->send(wire::errorMessage("the server cannot start the program"), false);
    channel->finish(SessionEnd::Failed);
    channel.reset();
    slots_.giveBack();
  }
}

std::vector<long> ProgramThreads::joinEnded() {
  std::lock_guard lock(mutex_);
  std::vector<long> running;
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->ended->load()) {
      it->thread.join();
      it = threads_.erase(it);
    } else {
      running.push_back(it->id);
      ++it;
    }
  }
  return running;
}

void ProgramThreads::run(std::shared_ptr<SessionChannel> channel, long id, std::string peer,
                         Holds holds) {
  const auto started = std::chrono::steady_clock::now();
  log_.line("session " + std::to_string(id) + " started for " + peer + " (" +
            std::to_string(slots_.running()) + " running)");
  long inputs = 0;
  SessionEnd end = SessionEnd::ProgramEnded;
  if (channel->over()) {
    // The handshake failed: no program to run.
    end = SessionEnd::PeerClosed;
  } else {
    std::string error;
    std::unique_ptr<Fonts> fonts = Fonts::create(error);
    if (!fonts) {
      log_.line("session " + std::to_string(id) + ": " + error);
      channel->send(wire::errorMessage("the server cannot start the program"), false);
      end = SessionEnd::Failed;
    } else {
      Display display(*fonts);
      ServerPlatform platform(display, *channel, holds.memory.get(), [this, id](double asked, double got) {
        log_.line("session " + std::to_string(id) + " composes at scale " + scaleText(got) +
                  ", not the " + scaleText(asked) + " its page asked for: the memory for sessions "
                  "is in use (--memory-limit)");
      });
      Input input(platform);
      auto app = std::make_unique<App>(display, input, dir_);
      try {
        ventrask::runProgram(*app);
      } catch (const ProgramEnd&) {
      } catch (const std::exception& e) {
        log_.line("session " + std::to_string(id) + ": the program failed: " + e.what());
        end = SessionEnd::Failed;
      }
      inputs = platform.consumed();
    }
  }
  // Everything the program held is freed by now; hand the free pages back to the system,
  // so a server whose sessions come and go does not keep its busiest size (not when the
  // server stops: see ~WebSocketSession).
  if (channel->end() != SessionEnd::ServerStopping) malloc_trim(0);
  if (!channel->over() && end == SessionEnd::ProgramEnded) channel->send(wire::endMessage(), false);
  channel->finish(end);
  end = channel->end();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now() - started).count();
  log_.line("session " + std::to_string(id) + " ended: " + describe(end) + ", " +
            std::to_string(inputs) + " inputs in " + std::to_string(seconds) + " s (" +
            std::to_string(slots_.running() - 1) + " running)");
  // The session's memory and its place in its address's count go with its program.
  holds = {};
  // This thread's hold on the channel goes before the slot: the channel's wakeup holds the
  // network's strand, which must not be released after the io_context is gone.
  channel.reset();
  // The slot is given back last: once stop() sees none running, this thread touches nothing.
  slots_.giveBack();
}

}  // namespace ventrask
