#include "platform/PerfBlockBuilder.h"

#include <cassert>
#include <utility>

#include "platform/PerfDataLayout.h"

namespace ov::platform {

namespace {

std::size_t RoundUp8(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }


void PadTo8(std::vector<uint8_t>& out) { out.resize(RoundUp8(out.size()), 0); }

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    uint32_t code = 0xFFFD;
    std::size_t length = 1;
    std::size_t extra = 0;
    uint32_t lowest = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, code = c & 0x1F, lowest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code = c & 0x0F, lowest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, code = c & 0x07, lowest = 0x10000;
    }
    if (extra > 0) {
      bool valid = i + extra < n;  // the continuation bytes are there
      for (std::size_t k = 1; valid && k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
          valid = false;
        } else {
          code = (code << 6) | (s[i + k] & 0x3F);
        }
      }
      if (valid && (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
        valid = false;
      }
      if (valid) {
        length = extra + 1;
      } else {
        code = 0xFFFD;
      }
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

std::string Utf16LeToUtf8(const uint8_t* bytes, std::size_t size) {
  std::string out;
  const std::size_t units = size / 2;
  auto unit = [bytes](std::size_t i) {
    return static_cast<uint32_t>(bytes[2 * i]) | static_cast<uint32_t>(bytes[2 * i + 1]) << 8;
  };
  for (std::size_t i = 0; i < units; ++i) {
    uint32_t code = unit(i);
    if (code == 0) break;
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::vector<uint8_t> BuildCounterNameText(
    const std::vector<std::pair<uint32_t, std::string>>& names) {
  std::vector<uint8_t> text;
  for (const auto& [index, name] : names) {
    const std::string number = std::to_string(index);
    text.insert(text.end(), number.begin(), number.end());
    text.push_back(0);
    text.insert(text.end(), name.begin(), name.end());
    text.push_back(0);
  }
  text.push_back(0);
  return text;
}

PerfBlockBuilder::PerfBlockBuilder(int64_t perfTime, int64_t perfFreq, int64_t perfTime100nSec)
    : m_perfTime(perfTime), m_perfFreq(perfFreq), m_perfTime100nSec(perfTime100nSec) {}

void PerfBlockBuilder::AddObject(uint32_t nameIndex, std::vector<PerfCounterSpec> counters,
                                 bool hasInstances) {
  Object object;
  object.nameIndex = nameIndex;
  object.counters = std::move(counters);
  object.hasInstances = hasInstances;
  // The counter block's length word, then each counter on a boundary of its own size (eight
  // at most), so 8-byte values are aligned as in blocks other writers make.
  std::size_t at = perf_counter_block::kSize;
  for (const PerfCounterSpec& counter : object.counters) {
    const std::size_t align = counter.size >= 8 ? 8 : (counter.size >= 4 ? 4 : 1);
    at = (at + align - 1) / align * align;
    object.offsets.push_back(static_cast<uint32_t>(at));
    at += counter.size;
  }
  object.counterBlockLength = static_cast<uint32_t>(RoundUp8(at));
  m_objects.push_back(std::move(object));
  if (!hasInstances) AppendCounterBlock(m_objects.back().body, m_objects.back(), {});
}

void PerfBlockBuilder::AppendCounterBlock(std::vector<uint8_t>& out, const Object& object,
                                          const std::vector<uint64_t>& values) const {
  const std::size_t start = out.size();
  out.resize(start + object.counterBlockLength, 0);
  StoreU32(out.data() + start, object.counterBlockLength);
  for (std::size_t i = 0; i < object.counters.size() && i < values.size(); ++i) {
    uint8_t* data = out.data() + start + object.offsets[i];
    const uint32_t size = object.counters[i].size;
    if (size == 1 || size == 2 || size == 4 || size == 8) {
      for (uint32_t b = 0; b < size; ++b) data[b] = static_cast<uint8_t>(values[i] >> (8 * b));
    }
  }
}

void PerfBlockBuilder::AddInstance(const std::string& name, const std::vector<uint64_t>& values,
                                   uint32_t parentObjectIndex, uint32_t parentInstance) {
  assert(!m_objects.empty() && m_objects.back().hasInstances);
  Object& object = m_objects.back();
  const std::u16string wide = Utf8ToUtf16(name);
  const std::size_t nameLength = (wide.size() + 1) * 2;
  const std::size_t byteLength = RoundUp8(perf_instance::kSize + nameLength);
  std::vector<uint8_t>& out = object.body;
  const std::size_t start = out.size();
  out.resize(start + byteLength, 0);
  uint8_t* record = out.data() + start;
  StoreU32(record + perf_instance::kByteLength, static_cast<uint32_t>(byteLength));
  StoreU32(record + perf_instance::kParentObjectTitleIndex, parentObjectIndex);
  StoreU32(record + perf_instance::kParentObjectInstance, parentInstance);
  StoreU32(record + perf_instance::kUniqueId, 0xFFFFFFFFu);  // names, not numbers, tell apart
  StoreU32(record + perf_instance::kNameOffset, perf_instance::kSize);
  StoreU32(record + perf_instance::kNameLength, static_cast<uint32_t>(nameLength));
  for (std::size_t i = 0; i < wide.size(); ++i) {
    record[perf_instance::kSize + 2 * i] = static_cast<uint8_t>(wide[i] & 0xFF);
    record[perf_instance::kSize + 2 * i + 1] = static_cast<uint8_t>(wide[i] >> 8);
  }
  AppendCounterBlock(out, object, values);
  ++object.instanceCount;
}

void PerfBlockBuilder::SetValues(const std::vector<uint64_t>& values) {
  assert(!m_objects.empty() && !m_objects.back().hasInstances);
  Object& object = m_objects.back();
  object.body.clear();
  AppendCounterBlock(object.body, object, values);
}

std::vector<uint8_t> PerfBlockBuilder::Finish() {
  std::vector<uint8_t> out(perf_block::kSize, 0);
  const char16_t signature[4] = {u'P', u'E', u'R', u'F'};
  for (int i = 0; i < 4; ++i) {
    out[perf_block::kSignature + 2 * i] = static_cast<uint8_t>(signature[i]);
  }
  StoreU32(out.data() + perf_block::kLittleEndian, 1);
  StoreU32(out.data() + perf_block::kVersion, 1);
  StoreU32(out.data() + perf_block::kRevision, 1);
  StoreU32(out.data() + perf_block::kHeaderLength, perf_block::kSize);
  StoreU32(out.data() + perf_block::kNumObjectTypes, static_cast<uint32_t>(m_objects.size()));
  StoreU32(out.data() + perf_block::kDefaultObject, 0xFFFFFFFFu);
  StoreU64(out.data() + perf_block::kPerfTime, static_cast<uint64_t>(m_perfTime));
  StoreU64(out.data() + perf_block::kPerfFreq, static_cast<uint64_t>(m_perfFreq));
  StoreU64(out.data() + perf_block::kPerfTime100nSec, static_cast<uint64_t>(m_perfTime100nSec));

  for (const Object& object : m_objects) {
    const std::size_t start = out.size();
    const std::size_t definitionLength =
        perf_object::kSize + perf_counter::kSize * object.counters.size();
    out.resize(start + definitionLength, 0);
    uint8_t* header = out.data() + start;
    StoreU32(header + perf_object::kDefinitionLength, static_cast<uint32_t>(definitionLength));
    StoreU32(header + perf_object::kHeaderLength, perf_object::kSize);
    StoreU32(header + perf_object::kObjectNameTitleIndex, object.nameIndex);
    StoreU32(header + perf_object::kObjectHelpTitleIndex, object.nameIndex + 1);
    StoreU32(header + perf_object::kDetailLevel, 100);  // novice
    StoreU32(header + perf_object::kNumCounters, static_cast<uint32_t>(object.counters.size()));
    StoreU32(header + perf_object::kNumInstances,
             object.hasInstances ? static_cast<uint32_t>(object.instanceCount) : 0xFFFFFFFFu);
    StoreU64(header + perf_object::kPerfTime, static_cast<uint64_t>(m_perfTime));
    StoreU64(header + perf_object::kPerfFreq, static_cast<uint64_t>(m_perfFreq));
    for (std::size_t i = 0; i < object.counters.size(); ++i) {
      uint8_t* definition = header + perf_object::kSize + perf_counter::kSize * i;
      const PerfCounterSpec& counter = object.counters[i];
      StoreU32(definition + perf_counter::kByteLength, perf_counter::kSize);
      StoreU32(definition + perf_counter::kCounterNameTitleIndex, counter.nameIndex);
      StoreU32(definition + perf_counter::kCounterHelpTitleIndex, counter.nameIndex + 1);
      StoreU32(definition + perf_counter::kDetailLevel, 100);
      StoreU32(definition + perf_counter::kCounterType, counter.type);
      StoreU32(definition + perf_counter::kCounterSize, counter.size);
      StoreU32(definition + perf_counter::kCounterOffset, object.offsets[i]);
    }
    out.insert(out.end(), object.body.begin(), object.body.end());
    PadTo8(out);
    StoreU32(out.data() + start + perf_object::kTotalByteLength,
             static_cast<uint32_t>(out.size() - start));
  }
  StoreU32(out.data() + perf_block::kTotalByteLength, static_cast<uint32_t>(out.size()));
  m_objects.clear();
  return out;
}

}  // namespace ov::platform
