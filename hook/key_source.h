// Where the tool's keys come from: a source that, while started, reports
// every key release on the desktop as a virtual-key code. Each platform has
// its own (the Windows low-level hook, the X server's raw key events); the
// game-window watch starts and stops it, and tells when it was lost.
#pragma once

#include <bitset>
#include <cstdint>

namespace velmora {

// What the user is told when a key source (on Windows, the hook) cannot be
// started or stopped.
inline constexpr wchar_t kFailureMessageText[] = L"处理失败，请重新开启或重启电脑！";

// Receives the key releases a source reports.
class KeyUpTarget {
 public:
  virtual ~KeyUpTarget() = default;
  virtual void key_up(std::int32_t key) = 0;
};

class KeySource {
 public:
  // Which releases a source reports: every one (the Windows hook), or, for
  // a source that also sees presses (X's), only those whose press it saw
  // since it started. A key pressed while another window had the keyboard
  // (a desktop's question over the game, which took the press) and released
  // once the game is back in front never reached the game as a keystroke:
  // the game got no Enter, so no markup either.
  enum class Releases { kEvery, kAfterTheirPress };

  explicit KeySource(Releases releases = Releases::kEvery) : releases_(releases) {}
  virtual ~KeySource() = default;

  // Starts reporting key releases; nothing when already started. A source
  // that cannot start stays stopped, so the next watch tick tries again,
  // and says so through TakeFailure.
  virtual void Start() = 0;
  // Stops reporting; nothing when stopped. A failure is said through
  // TakeFailure, and the source counts as stopped all the same.
  virtual void Stop() = 0;
  virtual bool Started() const = 0;
  // Lets go of a source the system dropped, without a word, so that Start
  // begins anew.
  virtual void Abandon() = 0;
  // Time stamp, in the key events' own millisecond clock, of the last
  // keyboard input the system received as seen another way than through
  // this source; 0 where the platform has no second view.
  virtual std::uint32_t LastKeyboardInputTime() { return 0; }

  // True when the started source has seen keys and then fell silent while
  // the system went on receiving keyboard input: the system has dropped it
  // behind our back (Windows removes a low-level hook that times out too
  // often, and says nothing). A source that has seen nothing since it
  // started never counts as lost, so a live one is never restarted over and
  // over.
  bool LooksLost();

  // Whether a start or stop failed since the last call: the window then
  // tells the user (kFailureMessageText). A source never shows anything.
  bool TakeFailure();

  // Where the key releases go; null for nowhere.
  void ReportTo(KeyUpTarget* target) { target_ = target; }

  // For the source's platform end. Each started source calls JustStarted
  // once it runs, then KeySeen for every key event it sees, down or up,
  // with the event's time stamp, KeyPressed for each press (a source of
  // kAfterTheirPress) and KeyReleased for each release.
  void JustStarted();
  void KeySeen(std::uint32_t time);
  void KeyPressed(std::int32_t virtual_key);
  void KeyReleased(std::int32_t virtual_key);
  // A start or stop failed.
  void Failed() { failed_ = true; }

 private:
  std::uint32_t seen_time_ = 0;
  bool seen_any_ = false;
  bool failed_ = false;
  KeyUpTarget* target_ = nullptr;
  Releases releases_;
  std::bitset<256> pressed_;  // by virtual key, since the source started
};

}  // namespace velmora
