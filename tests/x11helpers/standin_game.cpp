// A stand-in for the game: a window titled as asked that appends every
// character it receives to a file, at once and in order (Enter as "\n").
// Prints its X window id on stdout when it is on the screen.
//
//   standin_game TITLE FILE
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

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
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = enter ? QStringLiteral("\n") : event->text();
    if (!text.isEmpty()) file_.write(text.toUtf8());
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    if (!event->commitString().isEmpty()) file_.write(event->commitString().toUtf8());
  }

 private:
  QFile file_;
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
