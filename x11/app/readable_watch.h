// The descriptors the program reads as soon as they have something (its X
// connections, the exit-signal pipe), watched through one epoll descriptor.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace velmora {

// The event loop polls one descriptor for all of them. Polled one by one,
// each would be registered with and taken off its socket's wait queue on
// every wake-up, ten a second while idle; epoll keeps its interest in them
// between wake-ups and is ready when any of them is. Level-triggered, like
// a QSocketNotifier of each: what a handler leaves unread calls it again.
// Create it after the QApplication; handlers run on its thread.
class ReadableWatch {
 public:
  ReadableWatch();
  ~ReadableWatch();
  ReadableWatch(const ReadableWatch&) = delete;
  ReadableWatch& operator=(const ReadableWatch&) = delete;

  // Calls on_readable whenever fd has something to read. False if it is
  // not watched: fd < 0, or epoll refused it.
  bool Add(int fd, std::function<void()> on_readable);
  // No more calls for fd. Call it before closing fd.
  void Remove(int fd);

 private:
  void OnReadable();

  int epoll_fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<std::pair<int, std::function<void()>>> handlers_;
};

}  // namespace velmora
