// SystemHook: owns the system-wide low-level keyboard hook, the Windows key
// source. The hook is installed only while the game is in the foreground,
// and every key release it sees is forwarded to key_up. It never swallows a
// key, and passes on whatever the rest of the hook chain decides.
#pragma once

#include <cstdint>

#include "key_source.h"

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
  // As KeySource::LastKeyboardInputTime: the system's own view of the
  // keyboard, against which a dropped hook shows up.
  virtual std::uint32_t LastKeyboardInputTime() = 0;
  virtual std::intptr_t CallNextHook(HookId hook, int nCode, std::uintptr_t wParam,
                                     std::intptr_t lParam) = 0;
};

namespace SystemHook {

extern HookId HookHandle;

// Binds the module to its platform and to the key source that reports what
// the hook sees and when installing or removing it failed. Either may be
// null to detach.
void Attach(HookPlatform* platform, KeySource* source);

void StartKeyHook();
void StopKeyHook();

// Lets go of a lost hook without a message, so StartKeyHook installs anew.
void ForgetLostHook();

// The hook procedure: lParam is the address of a KeyEventRecord. Returns
// what the next hook returned, whatever nCode is.
std::intptr_t KeyEventProc(int nCode, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace SystemHook

// The hook as the program's key source.
class SystemHookSource final : public KeySource {
 public:
  void Start() override { SystemHook::StartKeyHook(); }
  void Stop() override { SystemHook::StopKeyHook(); }
  bool Started() const override { return SystemHook::HookHandle != 0; }
  void Abandon() override { SystemHook::ForgetLostHook(); }
  std::uint32_t LastKeyboardInputTime() override;
};

}  // namespace velmora
