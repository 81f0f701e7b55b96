// Types keystroke scripts into the focused window as Unicode characters.
#pragma once

#include <string>

#include "keystroke_sender.h"

namespace velmora {

// Each character goes out as a Unicode key event rather than as a virtual
// key: on layouts where ^ is a dead key (French, German) the virtual-key
// route would combine "^" with the next letter, so "^red;" would arrive as
// "êred;" instead of the markup.
class Win32KeystrokeSender final : public KeystrokeSender {
 public:
  Win32KeystrokeSender() = default;

  // A script that does not read cleanly types nothing at all. The sender
  // never waits, whatever `wait` says: SendInput only queues the events, and
  // when called from the keyboard hook those events cannot be processed
  // until the hook has returned, so waiting there could only stall input.
  void SendKeys(const std::string& script, bool wait) override;
};

}  // namespace velmora
