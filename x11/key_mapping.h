// Key releases seen on X arrive as keysyms; the shared hook logic speaks the
// Windows virtual-key codes. This table is the bridge.
#pragma once

#include <cstdint>

namespace velmora {

// Return and KP_Enter give 13 (Enter); other keys give their Windows
// virtual-key code where one exists (letters, digits, function keys, the
// editing and modifier keys), else 0.
std::int32_t VirtualKeyForKeysym(std::uint32_t keysym);

}  // namespace velmora
