// The signals that end a session (kill, logout, Ctrl+C in a terminal) end
// the program through Qt's event loop like a closed window does, so every
// destructor runs and the keyboard is left as it was found.
#pragma once

#include <memory>

class QSocketNotifier;

namespace velmora {

class QuitOnExitSignals {
 public:
  // SIGTERM, SIGINT and SIGHUP from now on quit the application's event
  // loops (the main one and any modal box's). Make it after the
  // QApplication.
  QuitOnExitSignals();
  ~QuitOnExitSignals();
  QuitOnExitSignals(const QuitOnExitSignals&) = delete;
  QuitOnExitSignals& operator=(const QuitOnExitSignals&) = delete;

 private:
  static void OnSignal(int signal);
  void TakeSignals();

  int fds_[2] = {-1, -1};  // the self-pipe: the handler writes, the loop reads
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace velmora
