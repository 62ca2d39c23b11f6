#include "ProgramCodes.h"

namespace quarvel {

bool ProgramCodes::Entry::Is(const compiler::LinkedProgram* link) const {
  // The same live link: an address alone could be a new link made where a
  // gone one was.
  const Linked held = linked.lock();
  return held && held.get() == link;
}

ProgramCodes::Code ProgramCodes::Find(uint32_t programId, const Linked& linked) const {
  auto found = entries_.find(programId);
  if (found == entries_.end() || !linked || !found->second.Is(linked.get())) return nullptr;
  return found->second.code;
}

void ProgramCodes::Set(uint32_t programId, const Linked& linked, Code code) {
  entries_[programId] = Entry{linked, std::move(code), nullptr, false};
}

void ProgramCodes::Keep(uint32_t programId, const Linked& linked, Code code) {
  auto found = entries_.find(programId);
  // Frames of a context run one after another, so what an earlier frame kept
  // is older; code Set for a link since is the program's latest.
  if (found != entries_.end() && !found->second.fromFrame && !found->second.linked.expired() &&
      !found->second.Is(linked.get()))
    return;
  entries_[programId] = Entry{linked, std::move(code), nullptr, false, true};
}

void ProgramCodes::OfferFull(uint32_t programId, const compiler::LinkedProgram* linked, Code full) {
  auto found = entries_.find(programId);
  if (!full || full->quick || found == entries_.end()) return;
  Entry& entry = found->second;
  if (!entry.Is(linked) || !entry.code || !entry.code->quick) return;
  entry.full = std::move(full);
}

int ProgramCodes::BeginFrame() {
  DropGone();
  int replaced = 0;
  for (auto& [id, entry] : entries_) {
    if (!entry.full) continue;
    entry.code = std::move(entry.full);
    entry.full = nullptr;
    ++replaced;
  }
  return replaced;
}

std::vector<std::pair<uint32_t, ProgramCodes::WeakLinked>> ProgramCodes::TakeFullCompiles() {
  DropGone();
  std::vector<std::pair<uint32_t, WeakLinked>> asked;
  for (auto& [id, entry] : entries_) {
    if (!entry.code || !entry.code->quick || entry.fullAsked) continue;
    entry.fullAsked = true;
    asked.emplace_back(id, entry.linked);
  }
  return asked;
}

void ProgramCodes::Forget(uint32_t programId) {
  entries_.erase(programId);
  DropGone();
}

void ProgramCodes::DropGone() {
  std::erase_if(entries_, [](const auto& item) { return item.second.linked.expired(); });
}

}  // namespace quarvel
