#include "dbus_input_method_probe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace velmora {
namespace {

// The input method answers at once; one that hangs must not hold the
// markup back for long (it is then typed as it is).
constexpr int kAnswerTimeoutMs = 200;
constexpr int kFcitxActive = 2;  // the controller's State: 0 none, 1 off, 2 on

}  // namespace

InputMethodTyping DBusInputMethodProbe::ForTyping() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return {};
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"),
      QStringLiteral("org.fcitx.Fcitx.Controller1"), QStringLiteral("State"));
  // Asking must not start an input method the player does not run.
  ask.setAutoStartService(false);
  const QDBusMessage state = bus.call(ask, QDBus::Block, kAnswerTimeoutMs);
  if (state.type() == QDBusMessage::ReplyMessage) {
    return state.arguments().value(0).toInt() == kFcitxActive ? FcitxActiveTyping()
                                                              : InputMethodTyping{};
  }
  if (bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.IBus"))) {
    return IBusTyping();
  }
  return {};
}

}  // namespace velmora
