#include <Orvex/Effects/GraphTextKey.h>

#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/KeyNames.h>
#include <Orvex/WordHash.h>

#include <bit>
#include <charconv>
#include <cstdio>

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

// One step of each lane for an 8-byte word: for a given lane value each
// word gives another result, and for a given word each lane value does.
void Step(uint64_t& a, uint64_t& b, uint64_t word) {
  a = WordHash::Step(a, word);
  b = std::rotl(b + (word * 0xc4ceb9fe1a85ec53ull), 27) * 0x4cf5ad432745937full;
}

using WordHash::Avalanche;

// The decimal text of a number in a caller's buffer.
std::string_view Decimal(char (&digits)[24], unsigned long long number) {
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  return std::string_view(digits, static_cast<size_t>(end - digits));
}

void WriteBytes(std::string& out, std::string_view bytes) {
  out += std::to_string(bytes.size());
  out += '\n';
  out += bytes;
}

}  // namespace

void GraphTextKey::_Write(std::string_view bytes) {
  _uBytes += bytes.size();
  size_t at = 0;
  for (; _uPendingBytes != 0 && at < bytes.size(); ++at) {
    _uPending |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at])) << (8 * _uPendingBytes);
    if (++_uPendingBytes == 8) {
      Step(_uLaneA, _uLaneB, _uPending);
      _uPending = 0;
      _uPendingBytes = 0;
    }
  }
  // Whole words as the machine reads them: a key is only compared with
  // keys made by this build on this machine.
  for (; at + 8 <= bytes.size(); at += 8) Step(_uLaneA, _uLaneB, WordHash::Word(bytes.data() + at));
  for (; at < bytes.size(); ++at)
    _uPending |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at])) << (8 * _uPendingBytes++);
}

void GraphTextKey::Add(std::string_view field) {
  char digits[24];
  _Write(Decimal(digits, field.size()));
  _Write(":");
  _Write(field);
}

void GraphTextKey::Add(long long number) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  Add(std::string_view(digits, static_cast<size_t>(end - digits)));
}

std::string GraphTextKey::GetText() const {
  uint64_t a = _uLaneA, b = _uLaneB;
  // The bytes of a last part word; the count of all bytes tells it apart
  // from a word of zeros.
  if (_uPendingBytes != 0) Step(a, b, _uPending);
  a = Avalanche(a ^ _uBytes);
  b = Avalanche(b + a);
  char text[64];
  std::snprintf(text, sizeof text, "graph text key %016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

size_t GraphTextKey::_OrderOf(uint32_t value) {
  // try_emplace makes no node for a key met before.
  auto [found, added] = _mapOrder.try_emplace(value, _vecKeys.size());
  if (added) _vecKeys.push_back(value);
  return found->second;
}

void GraphTextKey::AddKey(const Key& key) {
  char digits[24] = {'#'};
  const auto [end, error] = std::to_chars(digits + 1, digits + sizeof digits, _OrderOf(key.GetValue()));
  Add(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void GraphTextKey::AddName(const std::string& name) {
  size_t next = 0;
  _sName.clear();
  KeyNames::ForEachKeyText(name, [&](size_t start, size_t length, uint32_t value) {
    _sName.append(name, next, start - next);
    char digits[24];
    _sName += '#';
    _sName += Decimal(digits, _OrderOf(value));
    next = start + length;
  });
  _sName.append(name, next, std::string::npos);
  Add(_sName);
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
