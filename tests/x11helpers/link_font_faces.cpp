// Draws each link caption in two faces, the program's carried cut and the
// system's AR PL UMing CN it was cut from, at the pixel size the window uses
// at each DPI given, and prints as JSON per caption and size what each face
// drew: the face Qt chose, whether every character is in it, the advance,
// the line height, and the pixels the two drawings do not share.
//   link_font_faces DPI...   (QT_QPA_PLATFORM=offscreen will do)
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "layout.h"
#include "link_font.h"

namespace {

using nlohmann::json;

constexpr double kLinkFontPoints = 9.0;
const char kSystemFace[] = "AR PL UMing CN";

QFont LinkFont(const QString& family, int pixels) {
  QFont font;
  font.setFamilies({family});
  font.setPixelSize(pixels);
  font.setUnderline(true);
  return font;
}

bool EveryCharacterIn(const QFontMetrics& metrics, const QString& text) {
  for (const uint c : text.toUcs4()) {
    if (!metrics.inFontUcs4(c)) return false;
  }
  return true;
}

QImage Draw(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  QImage image(metrics.horizontalAdvance(text) + 4, metrics.height() + 4, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::blue);
  painter.drawText(2, 2 + metrics.ascent(), text);
  return image;
}

json Face(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return {{"drawn_with", QFontInfo(font).family().toStdString()},
          {"all_in_face", EveryCharacterIn(metrics, text)},
          {"advance", metrics.horizontalAdvance(text)},
          {"height", metrics.height()}};
}

// Pixels set in either drawing, and those the two drawings do not share.
json Compare(const QImage& a, const QImage& b) {
  int inked = 0;
  int differing = 0;
  for (int y = 0; y < std::max(a.height(), b.height()); ++y) {
    for (int x = 0; x < std::max(a.width(), b.width()); ++x) {
      const QRgb pa = a.valid(x, y) ? a.pixel(x, y) : qRgb(255, 255, 255);
      const QRgb pb = b.valid(x, y) ? b.pixel(x, y) : qRgb(255, 255, 255);
      const QRgb white = qRgb(255, 255, 255);
      if (pa != white || pb != white) ++inked;
      if (pa != pb) ++differing;
    }
  }
  return {{"inked", inked}, {"differing", differing}};
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString carried = velmora::CarriedLinkFontFamily();
  json out = {{"carried_family", carried.toStdString()}, {"captions", json::array()}};
  for (int i = 1; i < argc; ++i) {
    const int dpi = std::atoi(argv[i]);
    const int pixels = static_cast<int>(kLinkFontPoints * dpi / 72.0 + 0.5);
    for (const velmora::ControlRow& row : velmora::FormControls()) {
      if (row.kind != velmora::ControlKind::kLinkLabel) continue;
      const QString text = QString::fromWCharArray(row.caption);
      const QFont ours = LinkFont(carried, pixels);
      const QFont system = LinkFont(QString::fromLatin1(kSystemFace), pixels);
      out["captions"].push_back({{"caption", text.toStdString()},
                                 {"dpi", dpi},
                                 {"carried", Face(ours, text)},
                                 {"system", Face(system, text)},
                                 {"pixels", Compare(Draw(ours, text), Draw(system, text))}});
    }
  }
  std::puts(out.dump(1).c_str());
  return 0;
}
