// The window's controls by layout id, whatever a control is on the
// platform (a window handle, a widget).
#pragma once

#include <map>

namespace velmora {

template <typename Control>
class ControlMap {
 public:
  void Add(int id, Control control) { controls_[id] = control; }
  // The control of that id; a null one when there is none.
  Control Find(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? Control{} : found->second;
  }

 private:
  std::map<int, Control> controls_;
};

}  // namespace velmora
