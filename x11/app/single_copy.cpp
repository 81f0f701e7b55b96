#include "single_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmora {
namespace {

// ":0.1" and ":0" are one display: the screen number is dropped, and
// anything a file name should not hold becomes '_'.
std::string DisplayKey(const char* display) {
  std::string key = display ? display : "";
  const std::size_t colon = key.rfind(':');
  const std::size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
  if (colon != std::string::npos && dot != std::string::npos) key.erase(dot);
  for (char& c : key) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-';
    if (!plain) c = '_';
  }
  return key;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string SingleCopyBasePath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string dir = runtime && *runtime ? runtime : "/tmp";
  return dir + "/velmora-" + std::to_string(getuid()) + "-" + DisplayKey(std::getenv("DISPLAY"));
}

SingleCopy::SingleCopy() {
  const std::string base = SingleCopyBasePath();
  lock_path_ = base + ".lock";
  socket_path_ = base + ".socket";
  const int fd = open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;  // no lock to be had: run rather than refuse to
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    first_copy_ = errno != EWOULDBLOCK;
    close(fd);
    return;
  }
  lock_fd_ = fd;
  Listen();
}

SingleCopy::~SingleCopy() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

void SingleCopy::Listen() {
  sockaddr_un address;
  if (!FillAddress(socket_path_, address)) return;
  // A socket left by a copy that did not end cleanly; the lock says it is
  // gone.
  unlink(socket_path_.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 4) != 0) {
    close(fd);
    return;
  }
  listen_fd_ = fd;
}

void SingleCopy::AskRunningCopyToComeForward() const {
  sockaddr_un address;
  if (!FillAddress(socket_path_, address)) return;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // The connection itself is the request; nothing needs to be said.
  connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  close(fd);
}

void SingleCopy::AcceptRequest() const {
  const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) close(fd);
}

}  // namespace velmora
