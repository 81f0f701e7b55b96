// Starts the Linux window's input method probe, lets it hear the bus's
// answers (each has a deadline), and prints what it tells the typing then: the keys before and after the markup (hex keysyms)
// and whether the characters go as Unicode keysyms, e.g.
//   before=ff36 after=ff34 unicode=0
#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>

#include "dbus_input_method_probe.h"

namespace {

void PrintKeys(const char* name, const std::vector<velmora::Keysym>& keys) {
  std::printf("%s=", name);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::printf(i == 0 ? "%x" : ",%x", static_cast<unsigned>(keys[i]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  velmora::DBusInputMethodProbe probe;
  while (probe.Asking()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const velmora::InputMethodTyping typing = probe.ForTyping();
  PrintKeys("before", typing.before);
  PrintKeys(" after", typing.after);
  std::printf(" unicode=%d\n", typing.unicode_keysyms ? 1 : 0);
  return 0;
}
