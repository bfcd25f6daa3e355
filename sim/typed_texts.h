// The CNC data other than programs that the simulated CNC takes as NC text by a typed download
// (request 650) and gives as NC text by a data upload (request 651), by path and data type. The
// download handlers store into it and the upload handlers read from it; the presets and
// scenarios give its first texts (PathData::typed_texts).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kelvo::sim {

struct Machine;

class TypedTexts {
 public:
  TypedTexts() = default;
  explicit TypedTexts(const Machine& machine);  // the texts the machine's paths declare

  void store(uint16_t path, int16_t type, std::string text);
  std::optional<std::string> text(uint16_t path, int16_t type) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<uint16_t, int16_t>, std::string> texts_;
};

}  // namespace kelvo::sim
