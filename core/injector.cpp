#include "injector.h"

namespace velmora {

std::string MarkupScript(std::string_view pick) {
  std::string script;
  script.reserve(pick.size() + 6);
  script += "{^}";
  script += pick;
  script += "{;}";
  return script;
}

void key_up(std::int32_t key, const PickerStorage& storage, KeystrokeSender& sender) {
  if (key != kVkReturn) return;
  const std::string pick = storage.Pick();
  if (pick.empty()) return;
  sender.SendKeys(MarkupScript(pick), false);
}

}  // namespace velmora
