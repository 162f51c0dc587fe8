// TDataFile: the hierarchical data file behind settings.kvd, resource.lng and www.dat: a tree
// of named entries, each with a block of typed data (written and read through GetFile()) and
// an optional sub-directory. Written front to back in one pass (data first, the records of all
// entries at Close); reading loads the record tree and walks it with a cursor. Everything goes
// through an enciphering TFile. Writes format version 2; reads versions 1 and 2. A damaged
// file throws "Not a valid datafile. (<name>)" from Open, never over-reads or loops.
// One thread at a time; one file per object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/TFile.h"
#include "foundation/TFileKey.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TDataFile : public TRefCounted {
 public:
  static constexpr const char* kMagic2 = "QBX DATAFILE2.0";
  static constexpr const char* kMagic2Alt = "WYV DATAFILE2.0";
  static constexpr const char* kMagic1 = "QBX DATAFILE1.0";
  static constexpr const char* kDirectoryHeader = "DIRECTORYHEADER";
  static constexpr int kMaxNameLength = 15;
  // Deepest nesting of sub-directories, in both versions.
  static constexpr int kMaxDepth = 32;
  // One stored entry record of version 2, and one enciphered entry header of version 1.
  static constexpr std::uint32_t kRecordSize = 48;

  // Enciphered with the built-in key (shipped files: resource.lng, www.dat).
  TDataFile();
  // Enciphered with the given key (the installation's files: settings, statistics).
  explicit TDataFile(const TFileKey& key);
  // Over a stream of the caller's (a TFile subclass that checks or counts its writes).
  // REQUIRES: file is not null and not open.
  explicit TDataFile(std::unique_ptr<TFile> file);
  ~TDataFile() override;
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  // Opens for reading ("rb"), checks the magic, loads and checks the record tree, puts the
  // cursor on the magic entry.
  void Open(const TString& name);
  // Creates (empties) the file ("w+b") for writing in the given format version (1 or 2).
  void Create(const TString& name, std::uint32_t version = 2);
  // In write mode (version 2) writes the record tree and links the root record to it; then
  // closes the file.
  void Close();

  void BeginEntry(const TString& name);
  void EndEntry(std::uint32_t userA, std::uint32_t userB);
  void BeginSubDir();
  void EndSubDir();

  // The next entry's name at the cursor's level (the first call at a level returns the current
  // entry itself), with the file positioned at its data; the empty string after the last.
  TString GetNext();
  // In read mode, puts the cursor back where Open left it, so a second reader of the same file
  // walks it again without loading the record tree anew.
  void Rewind();
  bool GetSubDir();
  bool GetParent();

  TFile* GetFile() { return &m_file; }
  std::uint32_t GetVersion() const { return m_version; }
  // The current entry's values as the last GetNext or GetSubDir found them.
  std::uint32_t GetDataLength() const { return m_dataLength; }
  std::uint32_t GetUserA() const { return m_userA; }
  std::uint32_t GetUserB() const { return m_userB; }

 private:
  struct Node {
    TString name;
    std::uint32_t dataOffset = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t userA = 0;
    std::uint32_t userB = 0;
    std::uint32_t recordOffset = 0;  // where Close writes the record
    Node* next = nullptr;
    Node* firstChild = nullptr;
    Node* previous = nullptr;
    Node* parent = nullptr;
  };

  [[noreturn]] static void Fail(const TString& text, int line);
  [[noreturn]] void FailInvalid(int line) const;
  Node* NewNode(const char* name);
  void Reset();
  void RequireRead(const char* operation) const;
  void RequireWrite(const char* operation) const;
  std::uint32_t Position32();
  void LoadTree(std::uint64_t fileLength, std::uint32_t headerSize);
  void WriteTree();
  void EnterNode(Node* node);
  // Version 1 writing.
  void WriteHeaderField(std::int64_t header, int field, std::uint32_t value);

  std::unique_ptr<TFile> m_ownedFile;
  TFile& m_file;
  TString m_name;
  std::uint32_t m_version = 1;
  bool m_writeMode = false;
  bool m_readMode = false;
  // Every node of the open file; links between them are plain pointers, so a long list of
  // siblings is freed without deep recursion.
  // Nodes live in large chunks that never move: a settings file holds millions of entries,
  // and a deque's small blocks cost one allocation every few nodes.
  std::vector<std::unique_ptr<Node[]>> m_nodeChunks;
  std::size_t m_nodesInLastChunk = 0;
  Node* m_root = nullptr;
  Node* m_current = nullptr;
  bool m_first = false;
  std::uint32_t m_dataLength = 0;
  std::uint32_t m_userA = 0;
  std::uint32_t m_userB = 0;
  // Version 1 writing: the header of the entry begun last at this level (-1 before the
  // first) and the headers of the owning entries.
  std::int64_t m_v1Header = -1;
  std::vector<std::int64_t> m_v1Stack;
};

}  // namespace ov
