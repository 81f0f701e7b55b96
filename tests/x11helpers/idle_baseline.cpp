// The idle-cost baseline: the least a Qt Widgets program with a window and
// two 100 ms timers costs, to set velmora's own figures against.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Idle baseline"));
  window.setFixedSize(376, 328);
  window.show();
  int ticks = 0;
  QTimer one;
  QTimer two;
  for (QTimer* timer : {&one, &two}) {
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, &window, [&ticks] { ++ticks; });
    timer->start();
  }
  return QApplication::exec();
}
