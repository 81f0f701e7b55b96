#include "session_checks.h"

#include <QApplication>
#include <QString>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "form1.h"
#include "layout.h"
#include "qt_translations.h"

namespace velmora {
namespace {

// What cannot be had and cannot change while Velmora runs: the player is
// told once, in the window's language, and on standard error for a log.
struct Shortcoming {
  X11Requirement requirement;
  const char* message;  // the box's text, simplified Chinese
  const char* log;      // standard error's
};

const Shortcoming kShortcomings[] = {
    {X11Requirement::kXDisplay,
     "Velmora 找不到 X 显示服务器，无法工作。\n\n"
     "Velmora 可在 X11 会话中使用，也可在开启了 XWayland 的 Wayland 会话中使用"
     "（游戏须通过 XWayland 运行）。请登录 X11 会话，或开启 XWayland 后重新启动 Velmora。",
     "no X display (DISPLAY is unset or cannot be reached): Velmora works in an X11 session, "
     "or in a Wayland session with XWayland and the game running through it"},
    {X11Requirement::kXInput2,
     "X 显示服务器没有 XInput 2 扩展：Velmora 看不到回车键，不会输入颜色代码。",
     "the X server has no XInput 2 extension: Velmora cannot see the Enter key and types "
     "nothing"},
    {X11Requirement::kXTest,
     "X 显示服务器没有 XTEST 扩展：Velmora 无法输入颜色代码。",
     "the X server has no XTEST extension: Velmora cannot type the colour markup"},
    {X11Requirement::kXkb,
     "X 显示服务器没有 XKEYBOARD 扩展：Velmora 读不到键盘布局，无法输入颜色代码。",
     "the X server has no XKEYBOARD extension: Velmora cannot read the keyboard's layout and "
     "cannot type the colour markup"},
    {X11Requirement::kXTestKeyboard,
     "X 显示服务器没有 XTEST 虚拟键盘（Virtual core XTEST keyboard）：Velmora 无法输入颜色代码。",
     "the X server has no XTEST keyboard (\"Virtual core XTEST keyboard\"): Velmora cannot "
     "type the colour markup"},
};

const Shortcoming& ShortcomingOf(X11Requirement requirement) {
  for (const Shortcoming& row : kShortcomings) {
    if (row.requirement == requirement) return row;
  }
  return kShortcomings[0];
}

// Says it on standard error; returns the player's text.
std::wstring Say(const Shortcoming& row) {
  std::fprintf(stderr, "velmora: %s\n", row.log);
  return QString::fromUtf8(row.message).toStdWString();
}

// Whether a Wayland compositor answers at $WAYLAND_DISPLAY (a name under
// $XDG_RUNTIME_DIR or a path): Qt ends the program when the platform it is
// given cannot start, so it is asked only of one that is there.
bool CanReachWayland() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  std::string path = name;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return reached;
}

}  // namespace

void SetQtPlatformToXcb() {
  // Qt makes a native Wayland window in a Wayland session when left to
  // choose. Velmora's is an X window instead, on XWayland beside the game:
  // - Everything Velmora does happens on the X server: it sees keys through
  //   XInput 2, types through XTEST and reads the X window in front. Its own
  //   window there is one more X window in front, which the watch tells from
  //   the game by its title, as in an X11 session.
  // - A second start brings the first copy's window forward through the X
  //   server (the one-copy selection and an activation request the XWayland
  //   window manager acts on); a Wayland client may only ask for that with
  //   a token from the program the player clicked.
  // - It is placed centred on the screen, as everywhere; Wayland lets no
  //   client place its own window.
  // - One server gives the DPI for both the layout and the fonts.
  // A platform the user named other than Wayland (offscreen, say) is kept.
  const QByteArray named = qgetenv("QT_QPA_PLATFORM");
  if (named.isEmpty() || named.startsWith("wayland")) qputenv("QT_QPA_PLATFORM", "xcb");
}

int ReportNoXDisplay(int argc, char** argv) {
  const Shortcoming& row = ShortcomingOf(X11Requirement::kXDisplay);
  if (!CanReachWayland()) {
    std::fprintf(stderr, "velmora: %s\n", row.log);
    return 1;
  }
  // No X server but a Wayland one: the box goes through the compositor.
  qputenv("QT_QPA_PLATFORM", "wayland");
  QApplication app(argc, argv);
  TranslateQtTexts();
  AddBundledFonts();
  ShowMessageBox(Say(row), kFormCaption, MessageIcon::kWarning, nullptr);
  // Nothing was changed that needs putting back, so Qt is not taken down:
  // Qt 6.4's Wayland display, destroyed with the application, can wait
  // forever for its event thread, leaving the process stuck in
  // ~QWaylandDisplay after the box is gone.
  std::fflush(nullptr);
  std::_Exit(1);
}

void AskForInputConsentNow(Display* display) {
  if (display == nullptr) return;
  XTestFakeRelativeMotionEvent(display, 0, 0, CurrentTime);
  XSync(display, False);
}

std::wstring ReportMissingRequirement(X11Requirement missing) {
  return Say(ShortcomingOf(missing));
}

}  // namespace velmora
