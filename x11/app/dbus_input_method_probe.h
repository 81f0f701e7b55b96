// Which input method serves the game window, as last heard on the D-Bus
// session bus. Typing only reads what was heard: the bus is asked in the
// background, so a slow or hung input method (or bus) never holds a key
// back. Who runs an input method is followed as the bus announces it;
// fcitx5's mode for the window in front is announced by no one, and is
// asked again on each Refresh: as the game comes to the front and after
// each of the player's keys there, never on an idle tick.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "input_method_keys.h"

class QDBusMessage;

namespace velmora {

class DBusInputMethodProbe final : public InputMethodProbe {
 public:
  // Finds the desktop's session bus (none: every answer is "as it is") and
  // starts asking who runs an input method.
  DBusInputMethodProbe();

  // Asks fcitx5 again for its mode, in the background (one question at a
  // time: a hung fcitx5 is not asked anew until its answer is overdue).
  void Refresh();
  // Whether answers are still awaited.
  bool Asking() const { return asking_ > 0; }

  // fcitx5 (its mode for the window in front: on, or off) comes first, as
  // it also takes IBus's name on the bus for IBus's clients; then IBus;
  // else nothing, and the markup is typed as it is. Never waits.
  InputMethodTyping ForTyping() override;

  // While the game passes a markup typed between fcitx5's off and on keys
  // to fcitx5, fcitx5 is off for a moment: an answer of "off" that comes
  // this soon after such a markup may be that moment, and is not taken.
  static constexpr std::chrono::milliseconds kOwnKeysTime{1000};

 private:
  // Sends `question`; `heard` gets the answer (an error when none came).
  void Ask(const QDBusMessage& question, std::function<void(const QDBusMessage&)> heard);
  void AskWhoOwns(const QString& name);
  void OwnerChanged(const QString& name, bool owned);

  QDBusConnection bus_;
  QDBusServiceWatcher owners_;
  int asking_ = 0;
  bool fcitx_owned_ = false;
  bool asking_fcitx_ = false;
  std::optional<bool> fcitx_active_;  // unknown until fcitx5 has answered
  std::chrono::steady_clock::time_point fcitx_keys_typed_{};  // the last markup between them
  bool ibus_owned_ = false;
};

}  // namespace velmora
