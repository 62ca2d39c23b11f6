#include "trace/VaryingLayout.h"

#include "compiler/LinkedProgram.h"

#include <algorithm>
#include <map>

namespace quarvel::trace {
namespace {

// The storage words of every varying declared at the top level of a stage.
void CollectQualifiers(const compiler::LinkedStage& stage, std::map<std::string, std::string>& storageOf) {
  for (const auto& unit : stage.units)
    for (const compiler::TopLevel& item : unit->items) {
      if (item.kind != compiler::TopLevel::Kind::Variables || !item.variables) continue;
      const std::string& storage = item.variables->qualifiers.storage;
      if (storage.rfind("transformed", 0) != 0) continue;
      for (const compiler::Declarator& declarator : item.variables->declarators) storageOf[declarator.name] = storage;
    }
}

}  // namespace

VaryingLayout VaryingLayout::Of(const compiler::LinkedProgram& program) {
  std::map<std::string, std::string> storageOf;
  if (program.vertex.present) CollectQualifiers(program.vertex, storageOf);
  CollectQualifiers(program.tracing, storageOf);
  VaryingLayout layout;
  for (const compiler::VariableLayout& varying : program.varyings) {
    VaryingSlot slot;
    slot.name = varying.name;
    slot.offset = static_cast<uint32_t>(varying.offset);
    slot.floats = static_cast<uint32_t>(varying.size / 4);
    auto found = storageOf.find(varying.name);
    if (found != storageOf.end() && (slot.floats == 3 || slot.floats == 4)) {
      if (found->second == "transformed invariant varying")
        slot.transform = VaryingTransform::Direction;
      else
        slot.transform = slot.floats == 4 ? VaryingTransform::Point : VaryingTransform::Normal;
    }
    slot.read = std::binary_search(program.varyingsRead.begin(), program.varyingsRead.end(), varying.name);
    layout.slots.push_back(slot);
    layout.bytes = std::max<uint32_t>(layout.bytes, static_cast<uint32_t>(varying.offset + varying.size));
  }
  return layout;
}

const VaryingSlot* VaryingLayout::AtOffset(uint32_t offset) const {
  for (const VaryingSlot& slot : slots)
    if (slot.offset == offset) return &slot;
  return nullptr;
}

}  // namespace quarvel::trace
