// The signals that end a session (kill, logout, Ctrl+C in a terminal) end
// the program through Qt's event loop like a closed window does, so every
// destructor runs and the keyboard is left as it was found.
#pragma once

namespace velmora {

class ReadableWatch;

class QuitOnExitSignals {
 public:
  // SIGTERM, SIGINT and SIGHUP from now on quit the application's event
  // loops (the main one and any modal box's), which read them through
  // readable. It must outlive this.
  explicit QuitOnExitSignals(ReadableWatch& readable);
  ~QuitOnExitSignals();
  QuitOnExitSignals(const QuitOnExitSignals&) = delete;
  QuitOnExitSignals& operator=(const QuitOnExitSignals&) = delete;

 private:
  static void OnSignal(int signal);
  void TakeSignals();

  ReadableWatch& readable_;
  int fds_[2] = {-1, -1};  // the self-pipe: the handler writes, the loop reads
};

}  // namespace velmora
