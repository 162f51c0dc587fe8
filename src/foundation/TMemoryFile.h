// TMemoryFile: a TFile whose content lives in a growable memory buffer and is never
// enciphered; producers collect generated data (images, mail parts) in it and take the bytes
// with GetBuffer. Text lines need a stream and are not available. Not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TFile.h"

namespace ov {

class TMemoryFile : public TFile {
 public:
  TMemoryFile();

  // Open, Close, Rename and Remove do nothing.
  void Open(const TString& name, const char* mode) override;
  // Copies size bytes at the position and advances it; returns 1. A read that would run past
  // the size is refused: it returns 0, zero-fills the buffer and leaves the position.
  std::uint32_t Read(void* buffer, std::uint32_t size) override;
  // Writes at the position, growing the buffer as needed; returns size.
  std::uint32_t Write(const void* buffer, std::uint32_t size) override;
  // Same argument order as TFile::Seek. origin 0 sets the position to offset, 1 adds it,
  // 2 puts it at size + offset; -1 (position unchanged) for any other origin or a position
  // before the start, else 0.
  int Seek(std::int64_t offset, int origin) override;
  std::int64_t Tell() override { return static_cast<std::int64_t>(m_position); }
  void Close() override {}
  void SeekToEnd() override { m_position = m_data.size(); }
  std::int64_t GetLength() override { return static_cast<std::int64_t>(m_data.size()); }
  void Rename(const TString& oldName, const TString& newName) override;
  void Remove(const TString& name) override;
  bool IsEOF() override { return m_position >= m_data.size(); }
  TString GetName() const override { return "Memfile"; }
  std::FILE* GetHandle() const override { return nullptr; }

  // The bytes written; owned by the memory file (null while nothing was written).
  const std::uint8_t* GetBuffer() const { return m_data.empty() ? nullptr : m_data.data(); }
  const std::vector<std::uint8_t>& GetData() const { return m_data; }

 private:
  std::vector<std::uint8_t> m_data;
  std::uint64_t m_position = 0;
};

}  // namespace ov
