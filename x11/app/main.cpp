#include <QApplication>
#include <QIcon>

#include "exit_signals.h"
#include "form1.h"
#include "qt_translations.h"
#include "screen_dpi.h"
#include "session_checks.h"
#include "single_copy.h"
#include "x11_connection.h"

int main(int argc, char** argv) {
  // The program's own X connection: the keys, the game's window, typing and
  // the one-copy selection. Declared first, so it outlives all of them.
  velmora::X11Connection x;
  if (!x.IsOpen()) return velmora::ReportNoXDisplay(argc, argv);
  velmora::SetQtPlatformToXcb();

  // Before anything else: a second start only brings the running copy's
  // window forward, and leaves without a window, timer or listener.
  velmora::SingleCopy single_copy(x.display());
  if (!single_copy.IsFirstCopy()) return single_copy.AskRunningCopyToComeForward() ? 0 : 1;

  velmora::LeaveScalingToTheWindow();
  QApplication app(argc, argv);
  velmora::TranslateQtTexts();
  // Made before the window, so the window (and the keyboard bindings it
  // puts back) is gone before the signals are let go.
  velmora::QuitOnExitSignals quit_on_exit_signals;
  // A small picture: Qt keeps the decoded icon for the whole run.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/velmora-48.png")));

  velmora::Form1 form(x, velmora::XScreenDpi(x.display()));
  x.AddHandler([&](XEvent& event) {
    if (single_copy.IsComeForwardRequest(event)) form.BringToFront();
  });
  form.ShowCentred();
  // A request that came while the window was being made.
  x.DispatchEvents();
  return QApplication::exec();
}
