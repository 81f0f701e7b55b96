// One X keyboard as typing uses it: its XKB map read and edited, and keys
// sent as its own through XTEST. The sender owns one, open on the keyboard
// the player's last key came from; the binding keeper reads and binds
// through it.
#pragma once

#include <memory>
#include <vector>

#include "binding_keeper.h"
#include "typing_plan.h"

struct _XDisplay;
struct _XkbDesc;

namespace velmora {

struct XkbDescFree {
  void operator()(_XkbDesc* desc) const;
};

class KeyboardDevice final : public TypingKeyboard {
 public:
  // `xtest_keyboard`: the XTEST keyboard's device, whose keys always reach
  // the server as sent; `xkb_event_type`: XKB's event code on `display`.
  KeyboardDevice(_XDisplay* display, int xtest_keyboard, int xkb_event_type);
  ~KeyboardDevice() override;
  KeyboardDevice(const KeyboardDevice&) = delete;
  KeyboardDevice& operator=(const KeyboardDevice&) = delete;

  // Opens `device` (an XInput slave keyboard) for typing, with every change
  // of its map told to the connection: our own binds, which prove the
  // server has told every client, and anyone else's (a new layout). The
  // keyboard open before is closed. False when `device` cannot be opened;
  // the one before stays open then.
  bool Open(int device);
  bool IsOpen() const { return device_ != nullptr; }
  int device() const { return device_id_; }

  // The road typed keys took.
  enum class Road {
    kKeyboard,    // as keys of this keyboard
    kCompositor,  // through the compositor instead (see Type's definition)
    kNone,        // nowhere: the keyboard has gone since it was read
  };
  // Sends key and lock steps as keys of this keyboard, in order, without
  // waiting for them to arrive.
  Road Type(const std::vector<TypingStep>& steps);

  // TypingKeyboard
  bool Read(KeyboardMap& map, KeyboardState& state) override;
  bool Bind(const std::vector<TypingStep>& binds) override;
  std::vector<MapNotice> TakeMapNotices() override;
  bool PutBack(const HeldBinding& binding) override;
  bool PutBackOn(int device, const std::vector<HeldBinding>& bindings) override;

 private:
  void Close();

  _XDisplay* display_;
  int xtest_keyboard_;
  int xkb_event_type_;
  int device_id_ = -1;
  void* device_ = nullptr;  // its XDevice
  // The XKB map of the last Read, which the binds and put-backs edit.
  std::unique_ptr<_XkbDesc, XkbDescFree> xkb_;
  // The keys down on this keyboard when its map was last read.
  std::vector<int> held_at_read_;
  // The last keyboard seen to take XTEST input as its own keys.
  int takes_xtest_keyboard_ = -1;
};

}  // namespace velmora
