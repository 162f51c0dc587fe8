#include "foundation/TDataFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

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

// The nodes of the chunk at that position: 64, 128, ... up to 8192, so small files stay small.
std::size_t ChunkNodes(std::size_t chunk) {
  return std::size_t{64} << std::min<std::size_t>(chunk, 7);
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

TDataFile::Node* TDataFile::NewNode(const char* name) {
  if (m_nodeChunks.empty() || m_nodesInLastChunk == ChunkNodes(m_nodeChunks.size() - 1)) {
    m_nodeChunks.push_back(std::make_unique<Node[]>(ChunkNodes(m_nodeChunks.size())));
    m_nodesInLastChunk = 0;
  }
  Node* node = &m_nodeChunks.back()[m_nodesInLastChunk++];
  node->name = name;
  return node;
}

void TDataFile::Reset() {
  m_nodeChunks.clear();
  m_nodesInLastChunk = 0;
  m_root = nullptr;
  m_current = nullptr;
  m_first = false;
  m_dataLength = m_userA = m_userB = 0;
  m_v1Header = -1;
  m_v1Stack.clear();
  m_readMode = m_writeMode = false;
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
  m_file.Open(name, "rb");
  try {
    std::uint8_t head[32] = {};
    m_file.Read(head, sizeof head);
    const char* text = reinterpret_cast<const char*>(head);
    const std::string_view magic(text, ::strnlen(text, sizeof head));
    const std::int64_t length = m_file.GetLength();
    if (magic == kMagic2 || magic == kMagic2Alt) {
      m_version = 2;
      LoadTree(static_cast<std::uint64_t>(length), kRecordSize);
    } else if (magic == kMagic1) {
      m_version = 1;
      LoadTree(static_cast<std::uint64_t>(length), m_file.IsEncrypted() ? 48 : 32);
    } else {
      FailInvalid(__LINE__);
    }
    m_file.Seek(0, SEEK_SET);
  } catch (...) {
    m_file.Close();
    Reset();
    throw;
  }
  m_readMode = true;
  m_current = m_root;
  m_first = true;
}

// Loads the records (version 2) or headers (version 1) reachable from offset 0 into nodes.
// Every offset must lie inside the file on a block boundary and be visited once, data must lie
// inside the file, and sub-directories nest at most kMaxDepth deep; so a damaged or hostile
// file can neither loop nor make us read or allocate beyond its own size.
void TDataFile::LoadTree(std::uint64_t fileLength, std::uint32_t headerSize) {
  const bool v2 = m_version == 2;
  const std::uint32_t align = m_file.IsEncrypted() ? 8 : 1;
  const std::uint32_t fieldStep = m_file.IsEncrypted() ? 8 : 4;
  std::vector<bool> visited(fileLength / align + 1, false);

  struct Pending {
    std::uint32_t offset;
    Node* parent;
    Node* previous;
    int depth;
  };
  std::vector<Pending> pending = {{0, nullptr, nullptr, 0}};
  std::vector<std::uint8_t> record(headerSize);
  while (!pending.empty()) {
    const Pending item = pending.back();
    pending.pop_back();
    const std::uint64_t offset = item.offset;
    if (offset % align != 0 || offset + headerSize > fileLength || visited[offset / align] ||
        item.depth > kMaxDepth) {
      FailInvalid(__LINE__);
    }
    visited[offset / align] = true;
    m_file.Seek(static_cast<std::int64_t>(offset), SEEK_SET);
    m_file.Read(record.data(), headerSize);

    Node* node = NewNode("");
    node->name = NameOf(record.data());
    std::uint32_t nextOffset;
    std::uint32_t childOffset;
    std::uint64_t dataEnd;
    if (v2) {
      nextOffset = GetU32(&record[kNextField]);
      childOffset = GetU32(&record[kChildField]);
      node->dataOffset = GetU32(&record[kDataOffsetField]);
      node->dataLength = GetU32(&record[kDataLengthField]);
      node->userA = GetU32(&record[kUserAField]);
      node->userB = GetU32(&record[kUserBField]);
      dataEnd = std::uint64_t{node->dataOffset} + node->dataLength;
    } else {
      const std::uint8_t* fields = &record[kNameSize];
      nextOffset = GetU32(fields + kV1Next * fieldStep);
      childOffset = GetU32(fields + kV1Child * fieldStep);
      node->dataOffset = static_cast<std::uint32_t>(offset + headerSize);
      node->dataLength = GetU32(fields + kV1DataLength * fieldStep);
      node->userA = GetU32(fields + kV1User * fieldStep);
      dataEnd = offset + kV1LengthBase + node->dataLength;
    }
    if (dataEnd > fileLength) FailInvalid(__LINE__);
    node->recordOffset = static_cast<std::uint32_t>(offset);
    node->parent = item.parent;
    node->previous = item.previous;
    if (item.previous != nullptr) {
      item.previous->next = node;
    } else if (item.parent != nullptr) {
      item.parent->firstChild = node;
    } else {
      m_root = node;
    }
    if (nextOffset != 0) pending.push_back({nextOffset, item.parent, node, item.depth});
    if (childOffset != 0) pending.push_back({childOffset, node, nullptr, item.depth + 1});
  }
}

void TDataFile::Create(const TString& name, std::uint32_t version) {
  if (m_readMode || m_writeMode) Close();
  Reset();
  if (version != 1 && version != 2) version = 2;
  m_name = name;
  m_version = version;
  m_file.Open(name, "w+b");
  m_writeMode = true;
  if (version == 2) {
    m_root = NewNode(kMagic2);
    std::uint8_t record[kRecordSize] = {};
    std::memcpy(record, kMagic2, std::strlen(kMagic2));
    m_file.Write(record, kRecordSize);
    m_current = m_root;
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

// Writes the records of every entry after the data, in pre-order (an entry, its sub-directory,
// then its next sibling), many to an enciphered call: blocks are enciphered independently, so
// the bytes equal one 48-byte call per record. Iterative, as a level may hold very many entries.
void TDataFile::WriteTree() {
  if (m_root == nullptr || m_root->next == nullptr) return;
  m_file.SeekToEnd();
  const std::uint64_t start = Position32();
  std::vector<Node*> order;
  std::vector<Node*> stack = {m_root->next};
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    const std::uint64_t offset = start + std::uint64_t{kRecordSize} * order.size();
    if (offset + kRecordSize > std::numeric_limits<std::uint32_t>::max()) {
      Fail("Datafile larger than 4 GB", __LINE__);
    }
    node->recordOffset = static_cast<std::uint32_t>(offset);
    order.push_back(node);
    if (node->next != nullptr) stack.push_back(node->next);
    if (node->firstChild != nullptr) stack.push_back(node->firstChild);
  }
  // In pieces of whole records: the same bytes as one call, without a buffer of the whole
  // tree (about 100 MiB for a large model's settings).
  constexpr size_t kPieceRecords = 1024;
  std::vector<std::uint8_t> records;
  for (size_t first = 0; first < order.size(); first += kPieceRecords) {
    const size_t count = std::min(kPieceRecords, order.size() - first);
    records.assign(count * kRecordSize, 0);
    for (size_t i = 0; i < count; ++i) {
      const Node* node = order[first + i];
      std::uint8_t* record = &records[i * kRecordSize];
      std::memcpy(record, node->name.CStr(), static_cast<size_t>(node->name.GetLength()));
      PutU32(record + kNextField, node->next != nullptr ? node->next->recordOffset : 0);
      PutU32(record + kChildField,
             node->firstChild != nullptr ? node->firstChild->recordOffset : 0);
      PutU32(record + kDataOffsetField, node->dataOffset);
      PutU32(record + kDataLengthField, node->dataLength);
      PutU32(record + kUserAField, node->userA);
      PutU32(record + kUserBField, node->userB);
    }
    m_file.Write(records.data(), static_cast<std::uint32_t>(records.size()));
  }

  std::uint8_t root[kRecordSize] = {};
  std::memcpy(root, m_root->name.CStr(), static_cast<size_t>(m_root->name.GetLength()));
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
  RequireWrite("BeginEntry");
  if (name.GetLength() == 0) Fail("Empty node name not allowed in BeginEntry()", __LINE__);
  if (name.GetLength() > kMaxNameLength) {
    Fail(TString::Formatted("Invalid entry name: %s in TDataFile::BeginEntry", name.CStr()),
         __LINE__);
  }
  const std::uint32_t position = Position32();
  if (m_version == 2) {
    Node* node = NewNode(name.CStr());
    node->dataOffset = position;
    node->previous = m_current;
    node->parent = m_current->parent;
    m_current->next = node;
    m_current = node;
    return;
  }
  if (m_v1Header >= 0) WriteHeaderField(m_v1Header, kV1Next, position);
  std::uint8_t nameBytes[kNameSize] = {};
  std::memcpy(nameBytes, name.CStr(), static_cast<size_t>(name.GetLength()));
  const std::uint32_t zero = 0;
  m_file.Write(nameBytes, kNameSize);
  for (int i = 0; i < 4; ++i) m_file.WriteLong(&zero);
  m_v1Header = position;
}

void TDataFile::EndEntry(std::uint32_t userA, std::uint32_t userB) {
  RequireWrite("EndEntry");
  const std::uint32_t position = Position32();
  if (m_version == 2) {
    m_current->dataLength = position - m_current->dataOffset;
    m_current->userA = userA;
    m_current->userB = userB;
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
    Node* header = NewNode(kDirectoryHeader);
    header->parent = m_current;
    m_current->firstChild = header;
    m_current = header;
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
    if (m_current->parent == nullptr) Fail("No parent in EndSubDir()", __LINE__);
    m_current = m_current->parent;
    return;
  }
  if (m_v1Stack.empty()) Fail("Already at the root level in EndSubDir()", __LINE__);
  m_v1Header = m_v1Stack.back();
  m_v1Stack.pop_back();
}

void TDataFile::EnterNode(Node* node) {
  m_current = node;
  m_dataLength = node->dataLength;
  m_userA = node->userA;
  m_userB = node->userB;
  m_file.Seek(node->dataOffset, SEEK_SET);
}

TString TDataFile::GetNext() {
  RequireRead("GetNext");
  if (m_first) {
    m_first = false;
  } else if (m_current->next != nullptr) {
    m_current = m_current->next;
  } else {
    return TString();
  }
  EnterNode(m_current);
  return m_current->name;
}

void TDataFile::Rewind() {
  RequireRead("Rewind");
  m_file.Seek(0, SEEK_SET);
  m_current = m_root;
  m_first = true;
}

bool TDataFile::GetSubDir() {
  RequireRead("GetSubDir");
  if (m_current->firstChild == nullptr) return false;
  EnterNode(m_current->firstChild);
  // Version 1 returns the "DIRECTORYHEADER" entry from the next GetNext; version 2 skips it.
  m_first = m_version == 1;
  return true;
}

bool TDataFile::GetParent() {
  RequireRead("GetParent");
  Node* parent = m_current->parent;
  if (parent == nullptr) return false;
  m_current = parent;
  m_first = false;
  if (m_version == 2) {
    m_file.Seek(parent->dataOffset, SEEK_SET);
  } else {
    m_file.Seek(std::int64_t{parent->recordOffset} + kV1LengthBase, SEEK_SET);
  }
  return true;
}

}  // namespace ov
