// The face the link labels are drawn in where 宋体 is missing: a cut of
// AR PL UMing made at build time (resources/make_link_font.py) and carried
// inside the program.
#pragma once

#include <QString>

namespace velmora {

// Registers the carried face with Qt on first use; its family name, or an
// empty string if Qt refused it.
QString CarriedLinkFontFamily();

}  // namespace velmora
