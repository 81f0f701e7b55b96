#include "system_hook.h"

#include <cstring>

namespace velmora {
namespace SystemHook {

HookId HookHandle = 0;

namespace {

HookPlatform* g_platform = nullptr;
KeySource* g_source = nullptr;

bool IsRelease(std::uintptr_t message) {
  return message == kWmKeyUp || message == kWmSysKeyUp;
}

}  // namespace

void Attach(HookPlatform* platform, KeySource* source) {
  g_platform = platform;
  g_source = source;
}

void StartKeyHook() {
  if (g_platform == nullptr || HookHandle != 0) return;
  HookHandle = g_platform->InstallKeyboardHook();
  // Left at 0, so the next watch tick tries again.
  if (HookHandle == 0) {
    if (g_source != nullptr) g_source->Failed();
    return;
  }
  if (g_source != nullptr) g_source->JustStarted();
}

void StopKeyHook() {
  if (g_platform == nullptr || HookHandle == 0) return;
  const RemoveResult result = g_platform->RemoveHook(HookHandle);
  // A handle the system refused to remove is not worth retrying: it is
  // either already gone or will never go, and keeping it would block every
  // later install.
  HookHandle = 0;
  // A hook the system already removed on its own is what we wanted: nothing
  // to report, and certainly no reason to restart the computer.
  if (result == RemoveResult::kFailed && g_source != nullptr) g_source->Failed();
}

void ForgetLostHook() {
  if (g_platform == nullptr || HookHandle == 0) return;
  // Removed all the same, silently, in case the system still holds it: two
  // live hooks would type every markup twice.
  g_platform->RemoveHook(HookHandle);
  HookHandle = 0;
}

std::intptr_t KeyEventProc(int nCode, std::uintptr_t wParam, std::intptr_t lParam) {
  if (g_platform == nullptr) return 0;
  // Negative codes belong to the hook chain alone; the system expects them
  // passed on untouched with the chain's answer.
  if (nCode < 0) return g_platform->CallNextHook(HookHandle, nCode, wParam, lParam);

  if (lParam != 0) {
    // Copied rather than dereferenced in place: the address arrives as an
    // integer, and memcpy is the one way to read it that assumes nothing
    // about its alignment.
    KeyEventRecord event;
    std::memcpy(&event, reinterpret_cast<const void*>(lParam), sizeof event);
    if (g_source != nullptr) {
      g_source->KeySeen(event.time);
      if (IsRelease(wParam)) g_source->KeyReleased(static_cast<std::int32_t>(event.vkCode));
    }
  }
  // The tool never swallows a key itself, and never overrules a program
  // later in the chain (a key remapper, a hotkey tool) that does: its
  // answer is the chain's. The markup is typed in addition to the Enter
  // release, never instead of it.
  return g_platform->CallNextHook(HookHandle, nCode, wParam, lParam);
}

}  // namespace SystemHook

std::uint32_t SystemHookSource::LastKeyboardInputTime() {
  HookPlatform* platform = SystemHook::g_platform;
  return platform != nullptr ? platform->LastKeyboardInputTime() : 0;
}

}  // namespace velmora
