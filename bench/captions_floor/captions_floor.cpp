// The floor the Linux build's idle cost is set against: a Qt 6 window that
// shows what Velmora's window shows (the frame, the 19 coloured check box
// captions, the three buttons and the four underlined links, placed from the
// same layout table) and runs two 100 ms timers that do nothing. No picture,
// no hidden controls, no X connection of its own, no watch, no listener.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "layout.h"
#include "palette.h"

namespace {

constexpr int kDpi = 96;

QColor FromRgb(velmora::Rgb colour) { return QColor(colour.red, colour.green, colour.blue); }

QWidget* MakeControl(const velmora::ControlRow& row, QWidget* parent) {
  const QString caption = QString::fromWCharArray(row.caption ? row.caption : L"");
  switch (row.kind) {
    case velmora::ControlKind::kFrame:
      return new QGroupBox(caption, parent);
    case velmora::ControlKind::kButton:
      return new QPushButton(caption, parent);
    case velmora::ControlKind::kCheckBox: {
      auto* box = new QCheckBox(caption, parent);
      QPalette colours = box->palette();
      colours.setColor(QPalette::WindowText,
                       FromRgb(velmora::kPalette[static_cast<std::size_t>(
                           row.palette_index)].display_colour));
      box->setPalette(colours);
      box->setChecked(true);
      return box;
    }
    case velmora::ControlKind::kLinkLabel: {
      auto* link = new QLabel(caption, parent);
      QFont font = link->font();
      font.setUnderline(true);
      link->setFont(font);
      QPalette colours = link->palette();
      colours.setColor(QPalette::WindowText, Qt::blue);
      link->setPalette(colours);
      return link;
    }
    default:
      return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Captions floor"));
  window.setFixedSize(velmora::TwipsToPixels(velmora::kFormClientWidthTwips, kDpi),
                      velmora::TwipsToPixels(velmora::kFormClientHeightTwips, kDpi));
  for (const velmora::ControlRow& row : velmora::FormControls()) {
    QWidget* control = MakeControl(row, &window);
    if (control == nullptr) continue;
    const velmora::TwipsRect r = velmora::ClientRectTwips(row);
    control->setGeometry(velmora::TwipsToPixels(r.left, kDpi), velmora::TwipsToPixels(r.top, kDpi),
                         velmora::TwipsToPixels(r.width, kDpi),
                         velmora::TwipsToPixels(r.height, kDpi));
    if (row.kind == velmora::ControlKind::kFrame) control->lower();
  }
  window.show();
  QTimer one;
  QTimer two;
  for (QTimer* timer : {&one, &two}) {
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, &window, [] {});
    timer->start();
  }
  return QApplication::exec();
}
