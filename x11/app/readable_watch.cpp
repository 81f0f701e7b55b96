#include "readable_watch.h"

#include <QSocketNotifier>

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

namespace velmora {
namespace {

// As many ready descriptors as are taken per wake-up; the rest stay ready
// and wake the loop again at once.
constexpr int kEventsPerWake = 8;

}  // namespace

ReadableWatch::ReadableWatch() : epoll_fd_(epoll_create1(EPOLL_CLOEXEC)) {
  if (epoll_fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(epoll_fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
}

ReadableWatch::~ReadableWatch() {
  notifier_.reset();
  if (epoll_fd_ >= 0) close(epoll_fd_);
}

bool ReadableWatch::Add(int fd, std::function<void()> on_readable) {
  if (fd < 0 || epoll_fd_ < 0) return false;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  handlers_.emplace_back(fd, std::move(on_readable));
  return true;
}

void ReadableWatch::Remove(int fd) {
  const auto it = std::find_if(handlers_.begin(), handlers_.end(),
                               [fd](const auto& h) { return h.first == fd; });
  if (it == handlers_.end()) return;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  handlers_.erase(it);
}

void ReadableWatch::OnReadable() {
  epoll_event ready[kEventsPerWake];
  const int count = epoll_wait(epoll_fd_, ready, kEventsPerWake, 0);
  for (int i = 0; i < count; ++i) {
    // Looked up at each call: a handler may run a modal box, whose loop
    // can remove descriptors before this one's turn comes.
    const int fd = ready[i].data.fd;
    const auto it = std::find_if(handlers_.begin(), handlers_.end(),
                                 [fd](const auto& h) { return h.first == fd; });
    if (it == handlers_.end()) continue;
    const std::function<void()> handler = it->second;  // Remove() may erase it
    handler();
  }
}

}  // namespace velmora
