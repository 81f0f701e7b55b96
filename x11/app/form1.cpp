#include "form1.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <functional>
#include <utility>

#include "layout.h"
#include "link_font.h"
#include "palette.h"
#include "session_checks.h"
#include "x11_focus.h"

// The banner and icon are compiled into this library; a static library's
// resources are registered only when asked for by name.
static void RegisterResources() { Q_INIT_RESOURCE(velmora); }

namespace velmora {
namespace {

// Windows draws this window in system colour 10 (the active border), which
// the classic Windows scheme sets to this grey. X has no system colours, so
// the Linux build keeps that grey as a fixed colour.
const QColor kBackColour(0xD4, 0xD0, 0xC8);
// 宋体 where it is installed; else a face with its metrics, so each caption
// fits the width the layout gives it, as it does on Windows: the program's
// own cut of AR PL UMing (link_font.h). AR PL UMing is a Song face like 宋体
// with the same advances: Chinese one em, every Latin letter and digit half
// an em (WenQuanYi Micro Hei Mono's Latin is 0.6 em, which pushes
// "Starbound部落" past the window's right edge); its line is 1.05 em, close
// to 宋体's 1.0.
const char* const kLinkFontFamilies[] = {"宋体", "SimSun", "NSimSun"};
// Where the archive for other systems keeps its fonts, beside the program.
const char kBundledFontFolder[] = "fonts";

QString FromWide(const wchar_t* text) { return QString::fromWCharArray(text); }

QColor FromRgb(Rgb colour) { return QColor(colour.red, colour.green, colour.blue); }

int PointsToPixels(double points, int dpi) {
  return static_cast<int>(points * dpi / 72.0 + 0.5);
}

// A label that answers a click, as the Windows build's SS_NOTIFY statics.
class LinkLabel final : public QLabel {
 public:
  LinkLabel(const QString& text, QWidget* parent, std::function<void()> on_click)
      : QLabel(text, parent), on_click_(std::move(on_click)) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      on_click_();
    }
  }

 private:
  std::function<void()> on_click_;
};

}  // namespace

void AddBundledFonts() {
  static const bool added = [] {
    const QDir folder(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                      QLatin1String(kBundledFontFolder));
    const QStringList files =
        folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.ttc"),
                          QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    QStringList families;
    for (const QString& file : files) {
      families << QFontDatabase::applicationFontFamilies(
          QFontDatabase::addApplicationFont(folder.filePath(file)));
    }
    // A system with no Chinese face: the carried one gives the glyphs the
    // default face lacks, in the message boxes too.
    if (!families.isEmpty()) QFont::insertSubstitutions(QGuiApplication::font().family(), families);
    return true;
  }();
  (void)added;
}

Form1::Form1(X11Connection& x, int dpi)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dpi_(dpi),
      x_(x),
      foreground_(x),
      sender_(x),
      listener_(x),
      behaviour_(*this, Form1Parts{text1_, label5_, timer1_switch_, timer2_switch_, foreground_,
                                   listener_, sender_}),
      x_readable_(x.Fd(), QSocketNotifier::Read) {
  RegisterResources();
  banner_.load(QStringLiteral(":/velmora/banner.bmp"));
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromWide(kFormCaption));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackColour);
  setPalette(colours);
  setAutoFillBackground(true);
  setFixedSize(TwipsToPixels(kFormClientWidthTwips, dpi_),
               TwipsToPixels(kFormClientHeightTwips, dpi_));

  behaviour_.Load();
  CreateControls();
  text1_.Attach(Control(kIdText1));
  label5_.Attach(Control(kIdLabel5));
  // The listener has no thread of its own: the connection is read here, on
  // the window's thread, between the window's other events.
  x_.AddHandler([this](XEvent& event) { OnXEvent(event); });
  connect(&x_readable_, &QSocketNotifier::activated, this, [this] { x_.DispatchEvents(); });
  // Whatever talked to the server (a tick, a markup, a box) may have left
  // events in Xlib's queue, read off the socket while it waited for an
  // answer, where the socket's notifier does not see them: they are handed
  // out each time the event loop is about to wait.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { x_.DispatchQueuedEvents(); });
  sender_.KeepReadyFor(EveryMarkupCharacterScript());
  sender_.SetInputMethodProbe(&input_method_);
  sender_.SetForeground(&foreground_);

  qt_timer1_.setObjectName(QStringLiteral("Timer1"));
  qt_timer2_.setObjectName(QStringLiteral("Timer2"));
  qt_timer1_.setInterval(kTickMs);
  qt_timer2_.setInterval(kTickMs);
  connect(&qt_timer1_, &QTimer::timeout, this, [this] { behaviour_.OnTimer1Tick(); });
  connect(&qt_timer2_, &QTimer::timeout, this, [this] { behaviour_.OnTimer2Tick(); });
  // What the X server lacks stays lacking: then the watch never runs, and
  // the player is told once when the window is shown.
  const bool complete = x_.Missing() == X11Requirement::kNone;
  if (complete) AskForInputConsentNow(x_.display());
  behaviour_.StartTimers(complete);
}

Form1::~Form1() = default;

void Form1::CreateControls() {
  for (const ControlRow& row : FormControls()) {
    if (QWidget* control = CreateControl(row.id)) {
      control->setObjectName(QString::fromLatin1(row.name));
      control->setVisible(row.visible);
      control->setFocusPolicy(row.tab_stop ? Qt::StrongFocus : Qt::NoFocus);
      controls_.Add(row.id, control);
    }
  }
  // The frame lies beneath everything it frames.
  if (QWidget* frame = Control(kIdFrame1)) frame->lower();
  ApplyFonts();
  PlaceControls();
  SetTabOrder();
}

QWidget* Form1::CreateControl(int id) {
  const ControlRow* row = FindControl(id);
  if (!row) return nullptr;
  const QString caption = FromWide(row->caption);
  switch (row->kind) {
    case ControlKind::kFrame:
      return new QGroupBox(caption, this);
    case ControlKind::kButton: {
      auto* button = new QPushButton(caption, this);
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, [this, id] { behaviour_.Click(id); });
      return button;
    }
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(caption, this);
      connect(box, &QCheckBox::toggled, this, [this, index = row->palette_index](bool on) {
        check_values_[static_cast<std::size_t>(index)] = on ? kChecked : kUnchecked;
      });
      const ColourEntry& colour = kPalette[static_cast<std::size_t>(row->palette_index)];
      QPalette colours = box->palette();
      colours.setColor(QPalette::WindowText, FromRgb(colour.display_colour));
      box->setPalette(colours);
      box->setChecked(true);
      return box;
    }
    case ControlKind::kPicture: {
      auto* picture = new QLabel(this);
      picture->setPixmap(banner_);
      picture->setScaledContents(true);  // scaled with the DPI, as on Windows
      return picture;
    }
    case ControlKind::kLinkLabel: {
      auto* link = new LinkLabel(caption, this, [this, id] { behaviour_.Click(id); });
      QPalette colours = link->palette();
      colours.setColor(QPalette::WindowText, FromRgb(kLinkColour));
      link->setPalette(colours);
      return link;
    }
    case ControlKind::kTextBox:
    case ControlKind::kLabel:
      return new HiddenTextControl(this);
  }
  return nullptr;
}

void Form1::ApplyFonts() {
  AddBundledFonts();
  // Qt's own scaling is off (the layout scales itself, as on Windows), so
  // point sizes are turned into pixels at this window's DPI here.
  QFont font = QGuiApplication::font();
  font.setPixelSize(PointsToPixels(font.pointSizeF() > 0 ? font.pointSizeF() : 9.0, dpi_));
  setFont(font);

  QFont link;
  QStringList families;
  for (const char* family : kLinkFontFamilies) families << QString::fromUtf8(family);
  const QString carried = CarriedLinkFontFamily();
  if (!carried.isEmpty()) families << carried;
  link.setFamilies(families);
  link.setPixelSize(PointsToPixels(kLinkFontPoints, dpi_));
  link.setUnderline(true);
  for (const ControlRow& row : FormControls()) {
    if (row.kind == ControlKind::kLinkLabel) {
      if (QWidget* label = Control(row.id)) label->setFont(link);
    }
  }
}

void Form1::PlaceControls() {
  for (const ControlRow& row : FormControls()) {
    QWidget* control = Control(row.id);
    if (!control) continue;
    const QFontMetrics metrics = control->fontMetrics();
    const PixelRect place = PlaceInPixels(
        row, dpi_, metrics.horizontalAdvance(FromWide(row.caption)), metrics.height());
    control->setGeometry(place.left, place.top, place.width, place.height);
  }
}

void Form1::SetTabOrder() {
  QWidget* previous = nullptr;
  for (const ControlRow& row : FormControls()) {
    QWidget* control = Control(row.id);
    if (!row.tab_stop || !control) continue;
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

void Form1::OnXEvent(XEvent& event) {
  // The sender first: it types on the keyboard the player's last key came
  // from, and the Enter it types for is one of them.
  const bool players_key = sender_.OnEvent(event);
  foreground_.OnEvent(event);
  // The player switches the input method's mode with keys, and fcitx5 tells
  // no one: it is asked again after each of the player's keys in the game,
  // before an Enter's markup goes out, and never on Velmora's own keys.
  if (players_key && listener_.Started()) input_method_.Refresh();
  listener_.OnEvent(event);
}

void Form1::ShowCentred() {
  // Placed by the window itself: with no window manager nothing else would.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  show();
  if (QWidget* first = Control(kIdCommand1)) first->setFocus(Qt::OtherFocusReason);
  if (x_.Missing() != X11Requirement::kNone) {
    QTimer::singleShot(0, this, [this] { behaviour_.Tell(ReportMissingRequirement(x_.Missing())); });
  }
}

void Form1::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  FocusWindowWithoutWindowManager(winId());
}

QWidget* Form1::Control(int id) const { return controls_.Find(id); }

void Form1::SetCheckValue(int index, int value) {
  if (auto* box = qobject_cast<QCheckBox*>(Control(kIdCheck1 + index))) {
    box->setChecked(value == kChecked);
  }
}

void ShowMessageBox(const std::wstring& text, const wchar_t* title, MessageIcon icon,
                    QWidget* owner) {
  const QMessageBox::Icon shown = icon == MessageIcon::kInformation ? QMessageBox::Information
                                  : icon == MessageIcon::kWarning   ? QMessageBox::Warning
                                                                    : QMessageBox::NoIcon;
  QMessageBox box(shown, FromWide(title), QString::fromStdWString(text), QMessageBox::Ok, owner);
  box.exec();
}

void Form1::ShowMessage(const std::wstring& text, const wchar_t* title, MessageIcon icon) {
  ShowMessageBox(text, title, icon, this);
}

void Form1::OpenPage(const wchar_t* url) {
  // The desktop's default browser; the address is one argument of its own,
  // never seen by a shell. Not waited for, and a failed start is silent.
  QProcess::startDetached(QStringLiteral("xdg-open"), {FromWide(url)});
}

void Form1::AfterWatchTick(bool source_changed) {
  sender_.OnWatchTick(listener_.Started());
  // Each window has its own mode: asked anew as the game comes to the front.
  if (source_changed && listener_.Started()) input_method_.Refresh();
}

void Form1::closeEvent(QCloseEvent* event) {
  behaviour_.Close();
  event->accept();
}

int Form1::CheckValue(int index) const {
  return index >= 0 && index < kColourCount ? check_values_[static_cast<std::size_t>(index)]
                                            : kUnchecked;
}

}  // namespace velmora
