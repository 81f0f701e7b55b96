#include "dbus_input_method_probe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

namespace velmora {
namespace {

// The input method answers at once; one that hangs must not hold the
// markup back for long (it is then typed as it is).
constexpr int kAnswerTimeoutMs = 200;
constexpr int kFcitxActive = 2;  // the controller's State: 0 none, 1 off, 2 on

// The desktop's session bus: named in the environment, or systemd's socket
// in the runtime folder; empty when there is none. Never one started for
// the asking, as libdbus would for an X display (a bus of its own, where no
// input method runs, left behind).
QString SessionBusAddress() {
  const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!named.isEmpty()) return named;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString socket = runtime + QStringLiteral("/bus");
  if (runtime.isEmpty() || !QFileInfo(socket).exists()) return {};
  return QStringLiteral("unix:path=") + socket;
}

}  // namespace

DBusInputMethodProbe::DBusInputMethodProbe() : address_(SessionBusAddress()) {}

InputMethodTyping DBusInputMethodProbe::ForTyping() {
  if (address_.isEmpty()) return {};
  const QString name = QStringLiteral("velmora-session");
  QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(name);  // asked anew next time
    return {};
  }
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
