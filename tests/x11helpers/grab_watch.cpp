// Watches every client's requests through the RECORD extension and prints
// "grab" for each GrabServer request, then "ungrab" for each UngrabServer:
//   grab_watch
// prints "watching" once the recording runs, and ends on SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <cstdio>

namespace {

void Seen(XPointer /*closure*/, XRecordInterceptData* data) {
  if (data->category == XRecordFromClient && data->data != nullptr) {
    const unsigned char opcode = data->data[0];
    if (opcode == X_GrabServer) std::puts("grab");
    if (opcode == X_UngrabServer) std::puts("ungrab");
    std::fflush(stdout);
  }
  XRecordFreeData(data);
}

}  // namespace

int main() {
  // RECORD wants two connections: one to set up the context, one it
  // delivers the recorded requests on.
  Display* control = XOpenDisplay(nullptr);
  Display* data = XOpenDisplay(nullptr);
  if (control == nullptr || data == nullptr) {
    std::fputs("grab_watch: no X display\n", stderr);
    return 1;
  }
  int major = 0;
  int minor = 0;
  if (!XRecordQueryVersion(control, &major, &minor)) {
    std::fputs("grab_watch: the X server has no RECORD extension\n", stderr);
    return 1;
  }
  XRecordRange* range = XRecordAllocRange();
  range->core_requests.first = X_GrabServer;
  range->core_requests.last = X_UngrabServer;
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
  XSync(control, False);
  std::puts("watching");
  std::fflush(stdout);
  XRecordEnableContext(data, context, Seen, nullptr);
  return 0;
}
