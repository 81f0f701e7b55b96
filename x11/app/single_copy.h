// One copy of the program per user and X display: two would both type, so
// one Enter would give two markups.
#pragma once

#include <string>

namespace velmora {

class SingleCopy {
 public:
  // Tries to become the one running copy: a lock held for the process's
  // life (the system lets go of it when the process ends, however it ends)
  // and a socket on which later starts ask for the window.
  SingleCopy();
  ~SingleCopy();
  SingleCopy(const SingleCopy&) = delete;
  SingleCopy& operator=(const SingleCopy&) = delete;

  bool IsFirstCopy() const { return first_copy_; }

  // From a later copy: asks the running one to bring its window to the
  // front. Silent when it cannot be reached (it may still be starting).
  void AskRunningCopyToComeForward() const;

  // In the running copy: the listening socket (-1 if none), readable when a
  // later copy asks; AcceptRequest takes one request off it.
  int RequestFd() const { return listen_fd_; }
  void AcceptRequest() const;

 private:
  void Listen();

  std::string lock_path_;
  std::string socket_path_;
  bool first_copy_ = true;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
};

// "velmora-<uid>-<display>" under $XDG_RUNTIME_DIR (else /tmp), without the
// extension.
std::string SingleCopyBasePath();

}  // namespace velmora
