// One copy of the program per user and X display: two would both type, so
// one Enter would give two markups.
//
// The meeting point is an X selection named after the user, owned by a
// small window of the running copy: the convention X11 programs use for one
// owner per display. It needs no file, so no path can be too long for it and
// no other user's file in a shared folder can stand in its way; and the X
// server drops the ownership with the window when the copy ends, however it
// ends.
#pragma once

#include <string>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace velmora {

class SingleCopy {
 public:
  // Tries to become the one running copy, on the program's X connection.
  // Without one (null), says so on standard error and lets the program run
  // as if it were the first.
  explicit SingleCopy(Display* display);
  ~SingleCopy();
  SingleCopy(const SingleCopy&) = delete;
  SingleCopy& operator=(const SingleCopy&) = delete;

  bool IsFirstCopy() const { return first_copy_; }

  // From a later copy: asks the running one to bring its window to the
  // front. False, with the reason on standard error, when it cannot be
  // reached.
  bool AskRunningCopyToComeForward();

  // In the running copy, for each event of the connection: whether it is a
  // later copy asking for the window to come forward.
  bool IsComeForwardRequest(const XEvent& event) const;

 private:
  bool BecomeOwnerUnlessOwned();

  Display* display_ = nullptr;
  unsigned long selection_ = 0;    // Atom
  unsigned long come_forward_ = 0; // Atom
  unsigned long window_ = 0;       // ours, owning the selection
  unsigned long owner_ = 0;        // the running copy's, seen by a later one
  bool first_copy_ = true;
};

// The selection's name for this user: "_VELMORA_ONE_COPY_U<uid>".
std::string SingleCopySelectionName();

}  // namespace velmora
