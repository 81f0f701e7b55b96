// The hook runs key_up for every key the player presses, so a key that is
// not Enter must cost no heap allocation.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "fakes.h"
#include "game_watch.h"
#include "injector.h"
#include "system_hook.h"

namespace velmora {
namespace {

TEST(KeyPathAllocation, KeysOtherThanEnterAllocateNothing) {
  testing::FakeStorage storage;
  storage.pick = "a pick long enough to defeat the small string buffer";
  testing::RecordingSender sender;
  sender.scripts.reserve(4);

  const long before = testing::AllocationCount();
  for (std::int32_t key = 0; key < 256; ++key) {
    if (key != kVkReturn) key_up(key, storage, sender);
  }
  EXPECT_EQ(testing::AllocationCount() - before, 0);

  // The counter itself works: the Enter path does allocate its script.
  key_up(kVkReturn, storage, sender);
  EXPECT_GT(testing::AllocationCount() - before, 0);
}

// The whole road the hook runs for a key: KeyEventProc, key_up, the next
// hook in the chain; and the watch tick that runs ten times a second.
class QuietPlatform : public HookPlatform, public ForegroundPlatform {
 public:
  HookId InstallKeyboardHook() override { return 7; }
  RemoveResult RemoveHook(HookId) override { return RemoveResult::kRemoved; }
  std::uint32_t LastKeyboardInputTime() override { return 0; }
  std::intptr_t CallNextHook(HookId, int, std::uintptr_t, std::intptr_t) override { return 0; }
  WindowId ForegroundWindow() override { return 1; }
  int ReadWindowTitle(WindowId, char16_t* buffer, int) override {
    const char16_t title[] = u"Starbound";
    for (int i = 0; i < 10; ++i) buffer[i] = title[i];
    return 9;
  }
};

class CoreKeyUp : public KeyUpTarget {
 public:
  CoreKeyUp(testing::FakeStorage& storage, testing::RecordingSender& sender)
      : storage_(storage), sender_(sender) {}
  void key_up(std::int32_t key) override { velmora::key_up(key, storage_, sender_); }

 private:
  testing::FakeStorage& storage_;
  testing::RecordingSender& sender_;
};

TEST(KeyPathAllocation, HookProcedureAndWatchTickAllocateNothingForOtherKeys) {
  testing::FakeStorage storage;
  storage.pick = "a pick long enough to defeat the small string buffer";
  testing::RecordingSender sender;
  QuietPlatform platform;
  CoreKeyUp target(storage, sender);
  SystemHookSource source;
  source.ReportTo(&target);
  SystemHook::Attach(&platform, &source);
  GameWindowWatch watch(platform, source);
  watch.Tick(u"Starbound");  // installs the hook
  ASSERT_NE(SystemHook::HookHandle, 0u);

  const long before = testing::AllocationCount();
  KeyEventRecord event{};
  for (std::uintptr_t message : {kWmKeyDown, kWmKeyUp, kWmSysKeyDown, kWmSysKeyUp}) {
    for (std::uint32_t key = 0; key < 256; ++key) {
      event.vkCode = key;
      const bool enter_release = key == 13 && (message == kWmKeyUp || message == kWmSysKeyUp);
      if (enter_release) continue;
      SystemHook::KeyEventProc(0, message, reinterpret_cast<std::intptr_t>(&event));
    }
  }
  for (int tick = 0; tick < 10; ++tick) watch.Tick(u"Starbound");
  EXPECT_EQ(testing::AllocationCount() - before, 0);
  EXPECT_TRUE(sender.scripts.empty());

  SystemHook::StopKeyHook();
  SystemHook::Attach(nullptr, nullptr);
}

}  // namespace
}  // namespace velmora
