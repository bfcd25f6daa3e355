#include "sim/typed_texts.h"

#include "sim/presets.h"

namespace kelvo::sim {

TypedTexts::TypedTexts(const Machine& machine) {
  for (const auto& [path, data] : machine.paths)
    for (const auto& [type, text] : data.typed_texts) texts_[{path, type}] = text;
}

void TypedTexts::store(uint16_t path, int16_t type, std::string text) {
  const std::lock_guard lock(mutex_);
  texts_[{path, type}] = std::move(text);
}

std::optional<std::string> TypedTexts::text(uint16_t path, int16_t type) const {
  const std::lock_guard lock(mutex_);
  const auto it = texts_.find({path, type});
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

}  // namespace kelvo::sim
