// A stand-in for the game: a window titled as asked that appends every
// character it receives to a file, at once and in order (Enter as "\n").
// Prints its X window id on stdout when it is on the screen. With
// VELMORA_GAME_TIMES set, it also appends to that file, for each character
// and for each release of Enter, a line of the steady clock's microseconds
// and what came ("release-enter", or the character's code point).
//
//   standin_game TITLE FILE
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

class RecordingWindow final : public QWidget {
 public:
  explicit RecordingWindow(const QString& path) : file_(path) {
    file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    setFocusPolicy(Qt::StrongFocus);
    // Characters composed from dead keys (^ then e on a French keyboard)
    // come as input method text, as a game's text input gets them.
    setAttribute(Qt::WA_InputMethodEnabled);
    const QString times = qEnvironmentVariable("VELMORA_GAME_TIMES");
    if (!times.isEmpty()) {
      times_.setFileName(times);
      times_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = enter ? QStringLiteral("\n") : event->text();
    Record(text);
  }

  void keyReleaseEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !event->isAutoRepeat()) Time("release-enter");
  }

  void inputMethodEvent(QInputMethodEvent* event) override { Record(event->commitString()); }

 private:
  void Record(const QString& text) {
    if (text.isEmpty()) return;
    file_.write(text.toUtf8());
    for (const QChar c : text) Time(QByteArray::number(c.unicode()));
  }

  void Time(const QByteArray& what) {
    if (!times_.isOpen()) return;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    times_.write(QByteArray::number(static_cast<qlonglong>(now.count())) + ' ' + what + '\n');
  }

  QFile file_;
  QFile times_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: standin_game TITLE FILE\n");
    return 2;
  }
  RecordingWindow window{QString::fromLocal8Bit(argv[2])};
  window.setWindowTitle(QString::fromUtf8(argv[1]));
  window.setGeometry(400, 300, 320, 200);
  window.show();
  QTimer::singleShot(0, &window, [&window] {
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
  });
  return QApplication::exec();
}
