// TImageFile: one picture file an image store found: its name, the folder text it was found
// under and, unless only names were asked for, its bytes. Held by reference by its store;
// read-only once loaded, so readers on several threads are safe.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TImageFile : public TRefCounted {
 public:
  TImageFile(const TString& name, const TString& directory)
      : m_name(name), m_directory(directory) {}

  const TString& GetName() const { return m_name; }
  const TString& GetDirectory() const { return m_directory; }
  // Empty when only the names were loaded.
  const std::vector<std::uint8_t>& GetData() const { return m_data; }
  std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_data.size()); }
  void SetData(std::vector<std::uint8_t> data) { m_data = std::move(data); }

 private:
  TString m_name;
  TString m_directory;
  std::vector<std::uint8_t> m_data;
};

}  // namespace ov
