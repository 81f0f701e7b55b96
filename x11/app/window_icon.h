// The window icon, decoded only while the window system is given it.
#pragma once

#include <QIcon>
#include <QString>

namespace velmora {

// An icon of one picture file that decodes the file each time a size is
// asked for and keeps nothing. The window icon is asked for when a window is
// made (and handed to the X server, which keeps its own copy); a QIcon of
// the file would hold the decoded 256x256 picture, 256 KiB, for the whole run.
QIcon IconDecodedOnDemand(const QString& file);

}  // namespace velmora
