#include "ProgramCodes.h"

namespace quarvel {

ProgramCodes::Code ProgramCodes::Find(uint32_t programId, const Linked& linked) const {
  auto found = entries_.find(programId);
  if (found == entries_.end() || found->second.linked != linked) return nullptr;
  return found->second.code;
}

void ProgramCodes::Set(uint32_t programId, Linked linked, Code code) {
  entries_[programId] = Entry{std::move(linked), std::move(code), nullptr, false};
}

void ProgramCodes::OfferFull(uint32_t programId, const compiler::LinkedProgram* linked, Code full) {
  auto found = entries_.find(programId);
  if (!full || full->quick || found == entries_.end()) return;
  Entry& entry = found->second;
  if (entry.linked.get() != linked || !entry.code || !entry.code->quick) return;
  entry.full = std::move(full);
}

int ProgramCodes::BeginFrame() {
  int replaced = 0;
  for (auto& [id, entry] : entries_) {
    if (!entry.full) continue;
    entry.code = std::move(entry.full);
    entry.full = nullptr;
    ++replaced;
  }
  return replaced;
}

std::vector<std::pair<uint32_t, ProgramCodes::Linked>> ProgramCodes::TakeFullCompiles() {
  std::vector<std::pair<uint32_t, Linked>> asked;
  for (auto& [id, entry] : entries_) {
    if (!entry.code || !entry.code->quick || entry.fullAsked) continue;
    entry.fullAsked = true;
    asked.emplace_back(id, entry.linked);
  }
  return asked;
}

void ProgramCodes::Forget(uint32_t programId) { entries_.erase(programId); }

}  // namespace quarvel
