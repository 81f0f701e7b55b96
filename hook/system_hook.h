// SystemHook: owns the system-wide low-level keyboard hook. The hook is
// installed only while the game is in the foreground, and every key release
// it sees is forwarded to key_up. It never swallows a key, and passes on
// whatever the rest of the hook chain decides.
#pragma once

#include <cstdint>

namespace velmora {

using HookId = std::uintptr_t;  // 0 = no hook

// Mirrors the platform's KBDLLHOOKSTRUCT (x64 layout).
struct KeyEventRecord {
  std::uint32_t vkCode;
  std::uint32_t scanCode;
  std::uint32_t flags;
  std::uint32_t time;
  std::uintptr_t dwExtraInfo;
};

inline constexpr std::uintptr_t kWmKeyDown = 256;
inline constexpr std::uintptr_t kWmKeyUp = 257;
inline constexpr std::uintptr_t kWmSysKeyDown = 260;
inline constexpr std::uintptr_t kWmSysKeyUp = 261;

// What the user is told when the hook cannot be installed or removed.
inline constexpr wchar_t kFailureMessageText[] = L"处理失败，请重新开启或重启电脑！";

enum class RemoveResult {
  kRemoved,
  kAlreadyGone,  // the handle is no longer a hook: the system removed it itself
  kFailed,
};

// The window system's hook functions, behind an interface so the module's
// logic runs in unit tests against a fake.
class HookPlatform {
 public:
  virtual ~HookPlatform() = default;
  // Installs the low-level keyboard hook for all threads of the desktop;
  // returns 0 on failure.
  virtual HookId InstallKeyboardHook() = 0;
  virtual RemoveResult RemoveHook(HookId hook) = 0;
  // Time stamp, in the key events' own millisecond clock, of the last
  // keyboard input the system received, as seen by a channel other than the
  // hook; 0 where the platform has no such channel (its hook cannot be lost).
  virtual std::uint32_t LastKeyboardInputTime() = 0;
  virtual std::intptr_t CallNextHook(HookId hook, int nCode, std::uintptr_t wParam,
                                     std::intptr_t lParam) = 0;
  // The modal kFailureMessageText box (OK only, no icon, titled with the
  // program's name); returns when it is closed.
  virtual void ShowFailureMessage() = 0;
};

class KeyUpTarget {
 public:
  virtual ~KeyUpTarget() = default;
  virtual void key_up(std::int32_t key) = 0;
};

namespace SystemHook {

extern HookId HookHandle;

// Binds the module to its platform and to the window that receives key_up.
// Either may be null to detach.
void Attach(HookPlatform* platform, KeyUpTarget* target);

void StartKeyHook();
void StopKeyHook();

// True when the installed hook has seen keys and then fell silent while the
// system went on receiving keyboard input: the system has removed it behind
// our back (Windows drops a low-level hook that times out too often, and
// says nothing). A hook that has seen nothing since it was installed never
// counts as lost, so a live hook is never reinstalled over and over.
bool HookLooksLost();

// Lets go of a lost hook without a message, so StartKeyHook installs anew.
void ForgetLostHook();

// The hook procedure: lParam is the address of a KeyEventRecord. Returns
// what the next hook returned, whatever nCode is.
std::intptr_t KeyEventProc(int nCode, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace SystemHook
}  // namespace velmora
