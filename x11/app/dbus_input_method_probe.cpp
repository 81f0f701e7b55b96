#include "dbus_input_method_probe.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <X11/Xlib.h>

namespace velmora {
namespace {

const QString kFcitxName = QStringLiteral("org.fcitx.Fcitx5");
const QString kIBusName = QStringLiteral("org.freedesktop.IBus");
// An input method that has not answered by then is asked again.
constexpr int kAnswerTimeoutMs = 1000;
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

QDBusConnection ConnectToSessionBus() {
  const QString name = QStringLiteral("velmora-session");
  const QString address = SessionBusAddress();
  if (address.isEmpty()) return QDBusConnection(name);  // not connected
  return QDBusConnection::connectToBus(address, name);
}

// The text of fcitx5's settings file, where the player's keys are (read at
// each markup: fcitx5 takes changes to it at once); empty when there is
// none, and fcitx5's defaults hold.
QByteArray FcitxSettings() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  QFile file(folder + QStringLiteral("/fcitx5/config"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDBusMessage Question(const QString& service, const QString& path, const QString& interface,
                      const QString& method) {
  QDBusMessage question = QDBusMessage::createMethodCall(service, path, interface, method);
  // Asking must not start an input method the player does not run.
  question.setAutoStartService(false);
  return question;
}

}  // namespace

DBusInputMethodProbe::DBusInputMethodProbe()
    : bus_(ConnectToSessionBus()),
      owners_(kFcitxName, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
  if (!bus_.isConnected()) return;
  owners_.addWatchedService(kIBusName);
  // Followed from now on, then asked: the bus answers in order, so no
  // change falls between the two.
  QObject::connect(&owners_, &QDBusServiceWatcher::serviceOwnerChanged, &owners_,
                   [this](const QString& name, const QString&, const QString& owner) {
                     OwnerChanged(name, !owner.isEmpty());
                   });
  AskWhoOwns(kFcitxName);
  AskWhoOwns(kIBusName);
}

void DBusInputMethodProbe::Ask(const QDBusMessage& question,
                               std::function<void(const QDBusMessage&)> heard) {
  ++asking_;
  auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(question, kAnswerTimeoutMs), &owners_);
  QObject::connect(answer, &QDBusPendingCallWatcher::finished, &owners_,
                   [this, heard = std::move(heard)](QDBusPendingCallWatcher* call) {
                     --asking_;
                     heard(call->reply());
                     call->deleteLater();
                   });
}

void DBusInputMethodProbe::AskWhoOwns(const QString& name) {
  QDBusMessage question =
      Question(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  question << name;
  Ask(question, [this, name](const QDBusMessage& answer) {
    if (answer.type() == QDBusMessage::ReplyMessage) {
      OwnerChanged(name, answer.arguments().value(0).toBool());
    }
  });
}

void DBusInputMethodProbe::OwnerChanged(const QString& name, bool owned) {
  if (name == kIBusName) {
    ibus_owned_ = owned;
    return;
  }
  fcitx_owned_ = owned;
  fcitx_active_.reset();
  Refresh();
}

void DBusInputMethodProbe::Refresh() {
  if (!fcitx_owned_ || asking_fcitx_) return;
  asking_fcitx_ = true;
  Ask(Question(kFcitxName, QStringLiteral("/controller"),
               QStringLiteral("org.fcitx.Fcitx.Controller1"), QStringLiteral("State")),
      [this](const QDBusMessage& answer) {
        asking_fcitx_ = false;
        // No answer (fcitx5 busy, or hung): what it last said stands.
        if (answer.type() != QDBusMessage::ReplyMessage || !fcitx_owned_) return;
        const bool active = answer.arguments().value(0).toInt() == kFcitxActive;
        const bool own_keys_passing =
            std::chrono::steady_clock::now() - fcitx_keys_typed_ < kOwnKeysTime;
        if (active || !fcitx_active_.value_or(false) || !own_keys_passing) {
          fcitx_active_ = active;
        }
      });
}

InputMethodTyping DBusInputMethodProbe::ForTyping() {
  if (fcitx_active_ && *fcitx_active_) {
    const FcitxSwitchKeys keys = ReadFcitxSwitchKeys(FcitxSettings().toStdString());
    const KeySym off = XStringToKeysym(keys.off.c_str());
    const KeySym on = XStringToKeysym(keys.on.c_str());
    // No key turns fcitx5 off and on: typed as it is.
    if (off == NoSymbol || on == NoSymbol) return {};
    fcitx_keys_typed_ = std::chrono::steady_clock::now();
    return FcitxActiveTyping(static_cast<Keysym>(off), static_cast<Keysym>(on));
  }
  if (fcitx_active_) return {};
  if (ibus_owned_) return IBusTyping();
  return {};
}

}  // namespace velmora
