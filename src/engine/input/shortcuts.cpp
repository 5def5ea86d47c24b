/*
 * Merges a row's keyboard keys and prefixed gamepad buttons into one list of Input names, then
 * asks Input about each.
 */
#include "engine/input/shortcuts.h"

#include "engine/input/input.h"

namespace farm {

std::vector<std::string> Shortcut::keyNames() const {
  std::vector<std::string> out = keys;
  for (const std::string& b : padButtons) out.push_back("Pad" + b);
  return out;
}

bool Shortcut::down(const Input& input) const {
  for (const std::string& k : keyNames())
    if (input.key(k) || input.keyDown(k)) return true;
  return false;
}

}  // namespace farm
