#include "exit_signals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace velmora {
namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, so a plain int set before any handler exists.
volatile std::sig_atomic_t g_write_fd = -1;

}  // namespace

QuitOnExitSignals::QuitOnExitSignals() {
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_write_fd = fds_[1];
  notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { TakeSignals(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kExitSignals) sigaction(signal, &action, nullptr);
}

QuitOnExitSignals::~QuitOnExitSignals() {
  if (fds_[0] < 0) return;
  // From here on a signal ends the program at once, as by default: the
  // window is gone and has put the keyboard back already.
  for (int signal : kExitSignals) std::signal(signal, SIG_DFL);
  g_write_fd = -1;
  notifier_.reset();
  close(fds_[0]);
  close(fds_[1]);
}

void QuitOnExitSignals::OnSignal(int /*signal*/) {
  // Only what is safe in a handler: one write to the pipe. The loop does
  // the rest. A full pipe already holds a wake-up.
  const int saved_errno = errno;
  const char byte = 1;
  if (g_write_fd >= 0) {
    [[maybe_unused]] const ssize_t written = write(g_write_fd, &byte, 1);
  }
  errno = saved_errno;
}

void QuitOnExitSignals::TakeSignals() {
  char bytes[16];
  while (read(fds_[0], bytes, sizeof bytes) > 0) {
  }
  // The window's close is the program's one way out: it stops the key
  // source and says what failed while the event loop still runs.
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

}  // namespace velmora
