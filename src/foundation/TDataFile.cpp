#include "foundation/TDataFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include "foundation/ParallelFor.h"
#include "foundation/TException.h"

namespace ov {

namespace {

// Field positions inside a stored version-2 record.
constexpr int kNameSize = 16;
constexpr int kNextField = 24;
constexpr int kChildField = 28;
constexpr int kDataOffsetField = 32;
constexpr int kDataLengthField = 36;
constexpr int kUserAField = 40;
constexpr int kUserBField = 44;
// A version-1 header: the name, then next, child, data length and user value, each written
// by a call of its own (so 8 bytes apart enciphered, 4 apart plain). Data lengths count from
// the header position plus 32.
constexpr int kV1Next = 0;
constexpr int kV1Child = 1;
constexpr int kV1DataLength = 2;
constexpr int kV1User = 3;
constexpr std::uint32_t kV1LengthBase = 32;

std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutU32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

TString NameOf(const std::uint8_t* bytes) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return TString(std::string_view(text, ::strnlen(text, kNameSize)));
}

}  // namespace

TDataFile::TDataFile() : TDataFile(TFileKey::BuiltIn()) {}

TDataFile::TDataFile(const TFileKey& key)
    : m_ownedFile(std::make_unique<TFile>(key)), m_file(*m_ownedFile) {}

TDataFile::TDataFile(std::unique_ptr<TFile> file)
    : m_ownedFile(std::move(file)), m_file(*m_ownedFile) {}

TDataFile::~TDataFile() = default;

void TDataFile::Fail(const TString& text, int line) {
  throw TException(text, "TDataFile", static_cast<std::uint32_t>(line));
}

void TDataFile::FailInvalid(int line) const {
  Fail(TString::Formatted("Not a valid datafile. (%s)", m_name.CStr()), line);
}

// A chunk of records mapped from the system, so that it goes back to it when freed.
void TDataFile::AddRecordChunk() {
  platform::MappedMemory chunk;
  if (chunk.Allocate(sizeof(WriteRecord) * kChunkRecords)) throw std::bad_alloc();
  m_records.push_back(std::move(chunk));
}

std::uint32_t TDataFile::NewRecord(const char* name, std::size_t length) {
  if (m_recordCount / kChunkRecords == m_records.size()) AddRecordChunk();
  const std::uint32_t number = m_recordCount++;
  WriteRecord& record = Record(number);
  record.next = record.child = record.dataOffset = record.dataLength = 0;
  record.userA = record.userB = 0;
  std::memset(record.name, 0, sizeof record.name);
  std::memcpy(record.name, name, std::min<size_t>(length, kNameSize));
  return number;
}

std::uint64_t TDataFile::GetDataBytes() {
  if (m_readMode) {
    const std::uint32_t tree = m_version == 2 ? RecordAt(0).next : 0;
    return tree != 0 ? tree : static_cast<std::uint64_t>(m_file.GetLength());
  }
  return m_writeMode ? Position32() : 0;
}

std::uint64_t TDataFile::GetEntryCount() const {
  return m_readMode ? m_readEntries : m_recordCount;
}

void TDataFile::Reserve(std::uint64_t dataBytes, std::uint64_t entries) {
  RequireWrite("Reserve");
  if (!m_inMemory || m_version != 2) return;
  entries = std::min<std::uint64_t>(entries, std::numeric_limits<std::uint32_t>::max() / 2);
  while (m_records.size() * std::uint64_t{kChunkRecords} < entries) AddRecordChunk();
  // From the next record on: the chunk that holds the magic record is as fresh as the new
  // ones (its 160 pages were faults under a saver's locks).
  ZeroBlocksFrom(m_records, sizeof(WriteRecord) * kChunkRecords,
                 std::uint64_t{sizeof(WriteRecord)} * m_recordCount);
  // Not the room for the stored records: Close makes them as it frees the entries, so the two
  // are never held together.
  m_file.ReserveInMemory(dataBytes);
}

void TDataFile::Reset() {
  m_records.clear();
  m_recordCount = 0;
  m_writeCurrent = 0;
  m_writeParents.clear();
  m_unlinkedRecords = false;
  m_cursor = 0;
  m_readEntries = 0;
  m_readParents.clear();
  m_first = false;
  m_dataLength = m_userA = m_userB = 0;
  m_v1Header = -1;
  m_v1Stack.clear();
  m_readMode = m_writeMode = false;
  m_inMemory = false;
}

void TDataFile::RequireRead(const char* operation) const {
  if (!m_readMode)
    Fail(TString::Formatted("Datafile not in read-mode in %s()", operation), __LINE__);
}

void TDataFile::RequireWrite(const char* operation) const {
  if (!m_writeMode) {
    Fail(TString::Formatted("Datafile not in write-mode in %s()", operation), __LINE__);
  }
}

std::uint32_t TDataFile::Position32() {
  const std::int64_t position = m_file.Tell();
  // Offsets are stored as 32-bit values; a larger file could not be read back.
  if (position > std::numeric_limits<std::uint32_t>::max()) {
    Fail("Datafile larger than 4 GB", __LINE__);
  }
  return static_cast<std::uint32_t>(position);
}

void TDataFile::Open(const TString& name) {
  if (m_readMode || m_writeMode) Close();
  Reset();
  m_name = name;
  // The whole file at once: the walk of a large settings file then costs no system call and
  // deciphers on several threads.
  m_file.LoadWhole(name);
  try {
    std::uint8_t head[32] = {};
    m_file.Read(head, sizeof head);
    const char* text = reinterpret_cast<const char*>(head);
    const std::string_view magic(text, ::strnlen(text, sizeof head));
    const std::int64_t length = m_file.GetLength();
    m_fieldStep = m_file.IsEncrypted() ? 8 : 4;
    if (magic == kMagic2 || magic == kMagic2Alt) {
      m_version = 2;
      m_headerSize = kRecordSize;
    } else if (magic == kMagic1) {
      m_version = 1;
      m_headerSize = m_file.IsEncrypted() ? 48 : 32;
    } else {
      FailInvalid(__LINE__);
    }
    CheckTree(static_cast<std::uint64_t>(length));
    m_file.Seek(0, SEEK_SET);
  } catch (...) {
    m_file.Close();
    Reset();
    throw;
  }
  m_readMode = true;
  m_cursor = 0;
  m_first = true;
}

TDataFile::ReadRecord TDataFile::RecordAt(std::uint32_t offset) const {
  // CheckTree made sure every record reached from the magic entry lies inside the file.
  const std::uint8_t* bytes = m_file.GetLoadedBytes().data() + offset;
  ReadRecord record{};
  record.name = bytes;
  if (m_version == 2) {
    record.next = GetU32(bytes + kNextField);
    record.child = GetU32(bytes + kChildField);
    record.dataOffset = GetU32(bytes + kDataOffsetField);
    record.dataLength = GetU32(bytes + kDataLengthField);
    record.userA = GetU32(bytes + kUserAField);
    record.userB = GetU32(bytes + kUserBField);
  } else {
    const std::uint8_t* fields = bytes + kNameSize;
    record.next = GetU32(fields + kV1Next * m_fieldStep);
    record.child = GetU32(fields + kV1Child * m_fieldStep);
    record.dataOffset = offset + m_headerSize;
    record.dataLength = GetU32(fields + kV1DataLength * m_fieldStep);
    record.userA = GetU32(fields + kV1User * m_fieldStep);
  }
  return record;
}

// Checks the records (version 2) or headers (version 1) reachable from offset 0: every offset
// must lie inside the file on a block boundary and be visited once, data must lie inside the
// file, and sub-directories nest at most kMaxDepth deep; so a damaged or hostile file can
// neither loop nor make us read beyond its own size.
void TDataFile::CheckTree(std::uint64_t fileLength) {
  const std::uint32_t align = m_file.IsEncrypted() ? 8 : 1;
  std::vector<bool> visited(fileLength / align + 1, false);
  struct Pending {
    std::uint32_t offset;
    int depth;
  };
  std::vector<Pending> pending = {{0, 0}};
  while (!pending.empty()) {
    const Pending item = pending.back();
    pending.pop_back();
    const std::uint64_t offset = item.offset;
    if (offset % align != 0 || offset + m_headerSize > fileLength || visited[offset / align] ||
        item.depth > kMaxDepth) {
      FailInvalid(__LINE__);
    }
    visited[offset / align] = true;
    ++m_readEntries;
    const ReadRecord record = RecordAt(item.offset);
    const std::uint64_t dataEnd =
        m_version == 2 ? std::uint64_t{record.dataOffset} + record.dataLength
                       : offset + kV1LengthBase + record.dataLength;
    if (dataEnd > fileLength) FailInvalid(__LINE__);
    if (record.next != 0) pending.push_back({record.next, item.depth});
    if (record.child != 0) pending.push_back({record.child, item.depth + 1});
  }
}

void TDataFile::Create(const TString& name, std::uint32_t version) {
  Begin(name, version, false);
}

void TDataFile::CreateInMemory(const TString& name, std::uint32_t version) {
  Begin(name, version, true);
}

void TDataFile::Begin(const TString& name, std::uint32_t version, bool inMemory) {
  if (m_readMode || m_writeMode) Close();
  Reset();
  if (version != 1 && version != 2) version = 2;
  m_name = name;
  m_version = version;
  if (inMemory) {
    m_file.OpenInMemory(name);
  } else {
    m_file.Open(name, "w+b");
  }
  m_inMemory = inMemory;
  m_writeMode = true;
  if (version == 2) {
    m_writeCurrent = NewRecord(kMagic2, std::strlen(kMagic2));
    std::uint8_t record[kRecordSize] = {};
    std::memcpy(record, kMagic2, std::strlen(kMagic2));
    m_file.Write(record, kRecordSize);
  } else {
    BeginEntry(kMagic1);
    EndEntry(0, 0);
  }
}

void TDataFile::Close() {
  const bool writeTree = m_writeMode && m_version == 2;
  try {
    if (writeTree) WriteTree();
  } catch (...) {
    m_file.Close();
    Reset();
    throw;
  }
  m_file.Close();
  Reset();
}

TFile::TImage TDataFile::CloseToImage() {
  RequireWrite("CloseToImage");
  if (!m_inMemory) Fail("Datafile not in memory in CloseToImage()", __LINE__);
  try {
    if (m_version == 2) WriteTree();
  } catch (...) {
    m_file.Close();
    Reset();
    throw;
  }
  TFile::TImage image = m_file.TakeImage();
  Reset();
  return image;
}

// Writes the records of every entry after the data, in pre-order (an entry, its sub-directory,
// then its next sibling), many to an enciphered call: blocks are enciphered independently, so
// the bytes equal one 48-byte call per record. A writer only adds to the current entry's level
// or opens its sub-directory, so pre-order is creation order; entries left out of the tree
// (see m_unlinkedRecords) are found by walking it, as a level may hold very many entries
// without recursion.
void TDataFile::WriteTree() {
  if (m_recordCount == 0 || Record(0).next == 0) return;
  // Room reserved for entries never made goes before the tree takes its own.
  m_records.resize((m_recordCount + kChunkRecords - 1) / kChunkRecords);
  m_file.SeekToEnd();
  const std::uint64_t start = Position32();
  constexpr std::uint32_t kUnwritten = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> rank;
  if (m_unlinkedRecords) {
    rank.assign(m_recordCount, kUnwritten);
    std::vector<std::uint32_t> stack = {Record(0).next};
    while (!stack.empty()) {
      const std::uint32_t number = stack.back();
      stack.pop_back();
      rank[number] = static_cast<std::uint32_t>(order.size());
      order.push_back(number);
      const WriteRecord& record = Record(number);
      if (record.next != 0) stack.push_back(record.next);
      if (record.child != 0) stack.push_back(record.child);
    }
  }
  const std::uint64_t count = m_unlinkedRecords ? order.size() : m_recordCount - 1;
  if (start + std::uint64_t{kRecordSize} * count > std::numeric_limits<std::uint32_t>::max()) {
    Fail("Datafile larger than 4 GB", __LINE__);
  }
  const auto offsetOf = [&](std::uint32_t number) -> std::uint32_t {
    if (number == 0) return 0;
    const std::uint64_t position = m_unlinkedRecords ? rank[number] : number - 1;
    return static_cast<std::uint32_t>(start + kRecordSize * position);
  };
  // In pieces of whole records: the same bytes as one call, without a buffer of the whole
  // tree (about 100 MiB for a large model's settings). The chunks of a normal writer go as
  // soon as they are written, so the tree is never held twice.
  constexpr size_t kPieceRecords = 1024;
  std::vector<std::uint8_t> piece(kPieceRecords * kRecordSize);
  std::uint8_t* records = piece.data();
  for (std::uint64_t first = 0; first < count; first += kPieceRecords) {
    const size_t pieceCount = static_cast<size_t>(std::min<std::uint64_t>(kPieceRecords, count - first));
    std::memset(records, 0, pieceCount * kRecordSize);
    for (size_t i = 0; i < pieceCount; ++i) {
      const std::uint32_t number =
          m_unlinkedRecords ? order[first + i] : static_cast<std::uint32_t>(first + i + 1);
      const WriteRecord& node = Record(number);
      std::uint8_t* record = &records[i * kRecordSize];
      std::memcpy(record, node.name, kNameSize);
      PutU32(record + kNextField, offsetOf(node.next));
      PutU32(record + kChildField, offsetOf(node.child));
      PutU32(record + kDataOffsetField, node.dataOffset);
      PutU32(record + kDataLengthField, node.dataLength);
      PutU32(record + kUserAField, node.userA);
      PutU32(record + kUserBField, node.userB);
    }
    m_file.Write(records, static_cast<std::uint32_t>(pieceCount * kRecordSize));
    if (!m_unlinkedRecords) {
      // Every chunk wholly before the next record is done with (never the magic entry's).
      const std::uint64_t next = first + pieceCount + 1;
      for (std::uint64_t chunk = 1; chunk < next / kChunkRecords; ++chunk) {
        m_records[chunk] = platform::MappedMemory();
      }
    }
  }

  std::uint8_t root[kRecordSize] = {};
  std::memcpy(root, Record(0).name, kNameSize);
  PutU32(root + kNextField, static_cast<std::uint32_t>(start));
  m_file.Seek(0, SEEK_SET);
  m_file.Write(root, kRecordSize);
  m_file.SeekToEnd();
}

void TDataFile::WriteHeaderField(std::int64_t header, int field, std::uint32_t value) {
  const std::int64_t fieldStep = m_file.IsEncrypted() ? 8 : 4;
  const std::int64_t end = m_file.Tell();
  m_file.Seek(header + kNameSize + field * fieldStep, SEEK_SET);
  m_file.WriteLong(&value);
  m_file.Seek(end, SEEK_SET);
}

void TDataFile::BeginEntry(const TString& name) {
  const auto length = static_cast<std::size_t>(name.GetLength());
  // A name that holds a zero byte is stored up to it, as it is read back.
  BeginNamedEntry(name.CStr(), length, ::strnlen(name.CStr(), std::min<size_t>(length, kNameSize)));
}

void TDataFile::BeginEntry(const char* name) {
  // One more than the longest name is enough to refuse a longer one.
  const std::size_t length = ::strnlen(name, kMaxNameLength + 1);
  BeginNamedEntry(name, length, length);
}

void TDataFile::BeginNamedEntry(const char* name, std::size_t length, std::size_t stored) {
  RequireWrite("BeginEntry");
  if (length == 0) Fail("Empty node name not allowed in BeginEntry()", __LINE__);
  if (length > kMaxNameLength) {
    Fail(TString::Formatted("Invalid entry name: %s in TDataFile::BeginEntry", name), __LINE__);
  }
  const std::uint32_t position = Position32();
  if (m_version == 2) {
    const std::uint32_t number = NewRecord(name, stored);
    Record(number).dataOffset = position;
    Record(m_writeCurrent).next = number;
    m_writeCurrent = number;
    return;
  }
  if (m_v1Header >= 0) WriteHeaderField(m_v1Header, kV1Next, position);
  std::uint8_t nameBytes[kNameSize] = {};
  std::memcpy(nameBytes, name, length);
  const std::uint32_t zero = 0;
  m_file.Write(nameBytes, kNameSize);
  for (int i = 0; i < 4; ++i) m_file.WriteLong(&zero);
  m_v1Header = position;
}

void TDataFile::EndEntry(std::uint32_t userA, std::uint32_t userB) {
  RequireWrite("EndEntry");
  const std::uint32_t position = Position32();
  if (m_version == 2) {
    WriteRecord& record = Record(m_writeCurrent);
    record.dataLength = position - record.dataOffset;
    record.userA = userA;
    record.userB = userB;
    return;
  }
  if (m_v1Header < 0) Fail("Bad use of TDataFile in EndEntry()", __LINE__);
  WriteHeaderField(m_v1Header, kV1DataLength,
                   static_cast<std::uint32_t>(position - m_v1Header - kV1LengthBase));
  WriteHeaderField(m_v1Header, kV1User, userA);
}

void TDataFile::BeginSubDir() {
  RequireWrite("BeginSubDir");
  if (m_version == 2) {
    const std::uint32_t header = NewRecord(kDirectoryHeader, std::strlen(kDirectoryHeader));
    WriteRecord& owner = Record(m_writeCurrent);
    // The magic entry's sub-directory, or an entry's first one, is never written.
    if (m_writeCurrent == 0 || owner.child != 0) m_unlinkedRecords = true;
    owner.child = header;
    m_writeParents.push_back(m_writeCurrent);
    m_writeCurrent = header;
    return;
  }
  if (static_cast<int>(m_v1Stack.size()) >= kMaxDepth) {
    Fail("Directory tree is too deep in BeginSubDir()", __LINE__);
  }
  if (m_v1Header < 0) Fail("Bad use of TDataFile in BeginSubDir()", __LINE__);
  WriteHeaderField(m_v1Header, kV1Child, Position32());
  m_v1Stack.push_back(m_v1Header);
  m_v1Header = -1;
  BeginEntry(kDirectoryHeader);
  EndEntry(0, 0);
}

void TDataFile::EndSubDir() {
  RequireWrite("EndSubDir");
  if (m_version == 2) {
    if (m_writeParents.empty()) Fail("No parent in EndSubDir()", __LINE__);
    m_writeCurrent = m_writeParents.back();
    m_writeParents.pop_back();
    return;
  }
  if (m_v1Stack.empty()) Fail("Already at the root level in EndSubDir()", __LINE__);
  m_v1Header = m_v1Stack.back();
  m_v1Stack.pop_back();
}

void TDataFile::EnterRecord(std::uint32_t offset) {
  m_cursor = offset;
  const ReadRecord record = RecordAt(offset);
  m_dataLength = record.dataLength;
  m_userA = record.userA;
  m_userB = record.userB;
  m_file.Seek(record.dataOffset, SEEK_SET);
}

TString TDataFile::GetNext() {
  RequireRead("GetNext");
  if (m_first) {
    m_first = false;
  } else {
    const std::uint32_t next = RecordAt(m_cursor).next;
    if (next == 0) return TString();
    m_cursor = next;
  }
  EnterRecord(m_cursor);
  return NameOf(RecordAt(m_cursor).name);
}

void TDataFile::Rewind() {
  RequireRead("Rewind");
  m_file.Seek(0, SEEK_SET);
  m_cursor = 0;
  m_readParents.clear();
  m_first = true;
}

bool TDataFile::GetSubDir() {
  RequireRead("GetSubDir");
  const std::uint32_t child = RecordAt(m_cursor).child;
  if (child == 0) return false;
  m_readParents.push_back(m_cursor);
  EnterRecord(child);
  // Version 1 returns the "DIRECTORYHEADER" entry from the next GetNext; version 2 skips it.
  m_first = m_version == 1;
  return true;
}

bool TDataFile::GetParent() {
  RequireRead("GetParent");
  if (m_readParents.empty()) return false;
  const std::uint32_t parent = m_readParents.back();
  m_readParents.pop_back();
  m_cursor = parent;
  m_first = false;
  if (m_version == 2) {
    m_file.Seek(RecordAt(parent).dataOffset, SEEK_SET);
  } else {
    m_file.Seek(std::int64_t{parent} + kV1LengthBase, SEEK_SET);
  }
  return true;
}

}  // namespace ov
