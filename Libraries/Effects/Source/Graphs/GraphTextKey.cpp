#include <Orvex/Effects/GraphTextKey.h>

#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/KeyNames.h>

#include <charconv>

namespace Orvex {
namespace Effects {

namespace {

constexpr std::string_view kEntryFormat = "graph text 1\n";

// Reads "<decimal>\n" at the front of `bytes`; false when it is not there.
bool ReadNumber(std::string_view& bytes, uint64_t& number) {
  const size_t end = bytes.find('\n');
  if (end == std::string_view::npos || end == 0 || end > 20) return false;
  const auto [stop, error] = std::from_chars(bytes.data(), bytes.data() + end, number);
  if (error != std::errc() || stop != bytes.data() + end) return false;
  bytes.remove_prefix(end + 1);
  return true;
}

// Reads `size` bytes at the front, after checking that they are there.
bool ReadBytes(std::string_view& bytes, uint64_t size, std::string& out) {
  if (size > bytes.size()) return false;
  out.assign(bytes.substr(0, size));
  bytes.remove_prefix(size);
  return true;
}

void WriteBytes(std::string& out, std::string_view bytes) {
  out += std::to_string(bytes.size());
  out += '\n';
  out += bytes;
}

}  // namespace

void GraphTextKey::Add(std::string_view field) {
  _sText += std::to_string(field.size());
  _sText += ':';
  _sText += field;
}

void GraphTextKey::Add(long long number) { Add(std::to_string(number)); }

size_t GraphTextKey::_OrderOf(uint32_t value) {
  auto [found, added] = _mapOrder.emplace(value, _vecKeys.size());
  if (added) _vecKeys.push_back(value);
  return found->second;
}

void GraphTextKey::AddKey(const Key& key) { Add("#" + std::to_string(_OrderOf(key.GetValue()))); }

void GraphTextKey::AddName(const std::string& name) {
  std::string written;
  size_t next = 0;
  KeyNames::ForEachKeyText(name, [&](size_t start, size_t length, uint32_t value) {
    written.append(name, next, start - next);
    written += "#" + std::to_string(_OrderOf(value));
    next = start + length;
  });
  written.append(name, next, std::string::npos);
  Add(written);
}

void GraphTextKey::AddShader(IShader* shader) {
  if (shader == nullptr) {
    Add("no shader");
    return;
  }
  AddName(shader->GetKeyString());
  if (_setShaders.insert(shader).second) _dqShaders.push_back(shader);
}

IShader* GraphTextKey::NextShader() {
  if (_dqShaders.empty()) return nullptr;
  IShader* shader = _dqShaders.front();
  _dqShaders.pop_front();
  return shader;
}

std::string GraphTextEntry::Write() const {
  std::string out(kEntryFormat);
  out += constructorsIndependent ? "1\n" : "0\n";
  out += std::to_string(numbers.size()) + "\n";
  for (uint32_t number : numbers) out += std::to_string(number) + "\n";
  out += std::to_string(outputsUsed.size()) + "\n";
  for (const std::string& output : outputsUsed) WriteBytes(out, output);
  WriteBytes(out, text);
  return out;
}

std::optional<GraphTextEntry> GraphTextEntry::Read(std::string whole) {
  std::string_view bytes = whole;
  if (bytes.substr(0, kEntryFormat.size()) != kEntryFormat) return std::nullopt;
  bytes.remove_prefix(kEntryFormat.size());
  GraphTextEntry entry;
  uint64_t independent = 0, count = 0;
  if (!ReadNumber(bytes, independent) || independent > 1 || !ReadNumber(bytes, count)) return std::nullopt;
  entry.constructorsIndependent = independent == 1;
  // Each number takes two bytes at the least: a count past that is not read.
  if (count > bytes.size() / 2) return std::nullopt;
  entry.numbers.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t number = 0;
    if (!ReadNumber(bytes, number) || number > UINT32_MAX) return std::nullopt;
    entry.numbers.push_back(static_cast<uint32_t>(number));
  }
  if (!ReadNumber(bytes, count) || count > bytes.size() / 2) return std::nullopt;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t size = 0;
    std::string output;
    if (!ReadNumber(bytes, size) || !ReadBytes(bytes, size, output)) return std::nullopt;
    entry.outputsUsed.insert(std::move(output));
  }
  uint64_t size = 0;
  if (!ReadNumber(bytes, size) || size != bytes.size()) return std::nullopt;
  whole.erase(0, whole.size() - bytes.size());
  entry.text = std::move(whole);
  return entry;
}

}  // namespace Effects
}  // namespace Orvex
