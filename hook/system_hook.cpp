#include "system_hook.h"

#include <cstring>

namespace velmora {
namespace SystemHook {

HookId HookHandle = 0;

namespace {

HookPlatform* g_platform = nullptr;
KeyUpTarget* g_target = nullptr;

bool IsRelease(std::uintptr_t message) {
  return message == kWmKeyUp || message == kWmSysKeyUp;
}

}  // namespace

void Attach(HookPlatform* platform, KeyUpTarget* target) {
  g_platform = platform;
  g_target = target;
}

void StartKeyHook() {
  if (g_platform == nullptr || HookHandle != 0) return;
  HookHandle = g_platform->InstallKeyboardHook();
  // Left at 0, so the next watch tick tries again.
  if (HookHandle == 0) g_platform->ShowFailureMessage();
}

void StopKeyHook() {
  if (g_platform == nullptr || HookHandle == 0) return;
  const bool removed = g_platform->RemoveHook(HookHandle);
  // A handle the system refused to remove is not worth retrying: it is
  // either already gone or will never go, and keeping it would block every
  // later install.
  HookHandle = 0;
  if (!removed) g_platform->ShowFailureMessage();
}

std::intptr_t KeyEventProc(int nCode, std::uintptr_t wParam, std::intptr_t lParam) {
  if (g_platform == nullptr) return 0;
  // Negative codes belong to the hook chain alone; the system expects them
  // passed on untouched with the chain's answer.
  if (nCode < 0) return g_platform->CallNextHook(HookHandle, nCode, wParam, lParam);

  if (lParam != 0 && IsRelease(wParam)) {
    // Copied rather than dereferenced in place: the address arrives as an
    // integer, and memcpy is the one way to read it that assumes nothing
    // about its alignment.
    KeyEventRecord event;
    std::memcpy(&event, reinterpret_cast<const void*>(lParam), sizeof event);
    if (g_target != nullptr) g_target->key_up(static_cast<std::int32_t>(event.vkCode));
  }
  // The key always reaches the game: the markup is typed in addition to the
  // Enter release, never instead of it.
  g_platform->CallNextHook(HookHandle, nCode, wParam, lParam);
  return 0;
}

}  // namespace SystemHook
}  // namespace velmora
