#include "link_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

// A static library's resources are registered only when asked for by name.
static void RegisterLinkFontResource() { Q_INIT_RESOURCE(link_font); }

namespace velmora {

QString CarriedLinkFontFamily() {
  static const QString family = [] {
    RegisterLinkFontResource();
    // Stored uncompressed, so this is the program's own read-only copy:
    // nothing is copied to the heap, and only the pages drawn are read in.
    const QByteArray data =
        QResource(QStringLiteral(":/velmora/link_font.ttf")).uncompressedData();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
  }();
  return family;
}

}  // namespace velmora
