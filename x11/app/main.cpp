#include <QApplication>

#include "exit_signals.h"
#include "form1.h"
#include "readable_watch.h"
#include "screen_dpi.h"
#include "session_checks.h"
#include "single_copy.h"
#include "window_icon.h"

int main(int argc, char** argv) {
  if (!velmora::HasXDisplay()) return velmora::ReportNoXDisplay(argc, argv);
  velmora::PutTheWindowOnTheXServer();

  // Before anything else: a second start only brings the running copy's
  // window forward, and leaves without a window, timer or listener.
  velmora::SingleCopy single_copy;
  if (!single_copy.IsFirstCopy()) return single_copy.AskRunningCopyToComeForward() ? 0 : 1;

  velmora::LeaveScalingToTheWindow();
  QApplication app(argc, argv);
  // Every descriptor the program reads, its X connections and the signal
  // pipe, is watched here; declared first, so it outlives their owners.
  velmora::ReadableWatch readable;
  // Declared before the window, so the window (and the keyboard bindings
  // it puts back) is gone before the signals are let go.
  velmora::QuitOnExitSignals quit_on_exit_signals(readable);
  QApplication::setWindowIcon(
      velmora::IconDecodedOnDemand(QStringLiteral(":/velmora/velmora.png")));

  velmora::Form1 form(velmora::XScreenDpi(), readable);
  readable.Add(single_copy.RequestFd(), [&] {
    if (single_copy.TakeRequests()) form.BringToFront();
  });
  form.ShowCentred();
  // A request that came while the window was being made.
  if (single_copy.TakeRequests()) form.BringToFront();
  return QApplication::exec();
}
