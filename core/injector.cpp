#include "injector.h"

#include <set>

#include "palette.h"

namespace velmora {

std::string MarkupScript(std::string_view pick) {
  std::string script;
  script.reserve(pick.size() + 6);
  script += "{^}";
  script += pick;
  script += "{;}";
  return script;
}

std::string EveryMarkupCharacterScript() {
  std::set<char> letters;
  for (const ColourEntry& colour : kPalette) {
    for (const char* c = colour.markup; *c != '\0'; ++c) letters.insert(*c);
  }
  std::string script = MarkupScript("");
  for (char c : letters) script += std::string{'{', c, '}'};
  return script;
}

void key_up(std::int32_t key, const PickerStorage& storage, KeystrokeSender& sender) {
  if (key != kVkReturn) return;
  const std::string pick = storage.Pick();
  if (pick.empty()) return;
  sender.SendKeys(MarkupScript(pick), false);
}

}  // namespace velmora
