// TDataFile: the hierarchical data file behind settings.kvd, resource.lng and www.dat: a tree
// of named entries, each with a block of typed data (written and read through GetFile()) and
// an optional sub-directory. Written front to back in one pass (data first, the records of all
// entries at Close); reading loads the whole file, checks its record tree and walks it with a
// cursor. Everything goes through an enciphering TFile. Writes format version 2; reads
// versions 1 and 2. A damaged file throws "Not a valid datafile. (<name>)" from Open, never
// over-reads or loops.
// One thread at a time; one file per object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/TFile.h"
#include "foundation/TFileKey.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"
#include "platform/MappedMemory.h"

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
  // The same in memory (TFile::OpenInMemory): nothing is enciphered or written to a disk
  // until CloseToImage, so a writer that holds locks only pays for the entries themselves.
  void CreateInMemory(const TString& name, std::uint32_t version = 2);
  // Ends a file made by CreateInMemory as Close would and hands over its bytes, enciphered
  // (the same bytes Close writes to a disk).
  TFile::TImage CloseToImage();
  // In write mode (version 2) writes the record tree and links the root record to it; then
  // closes the file.
  void Close();

  void BeginEntry(const TString& name);
  // The same for a name the caller keeps (most are constants): no string is made per entry.
  void BeginEntry(const char* name);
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

  // The sizes of the file's parts: the bytes before the record tree (the magic record and
  // the entries' data) and the number of entries, the magic one included. Reading (version
  // 2): as stored; writing: so far.
  std::uint64_t GetDataBytes();
  std::uint64_t GetEntryCount() const;
  // Writing in memory: makes room for the data and entries of about these sizes and touches
  // it on several threads, so that a writer holding locks meets no fresh memory (a first
  // touch of a page is costly, and a large settings file has tens of thousands of them).
  void Reserve(std::uint64_t dataBytes, std::uint64_t entries);

  TFile* GetFile() { return &m_file; }
  std::uint32_t GetVersion() const { return m_version; }
  // The current entry's values as the last GetNext or GetSubDir found them.
  std::uint32_t GetDataLength() const { return m_dataLength; }
  std::uint32_t GetUserA() const { return m_userA; }
  std::uint32_t GetUserB() const { return m_userB; }

 private:
  // The fields of a stored record besides its name.
  struct RecordFields {
    std::uint32_t next;
    std::uint32_t child;
    std::uint32_t dataOffset;
    std::uint32_t dataLength;
    std::uint32_t userA;
    std::uint32_t userB;
  };
  // One entry of a file being written (version 2), with the links as entry numbers until
  // Close turns them into offsets. Entry 0 is the magic entry.
  struct WriteRecord : RecordFields {
    char name[16];
  };
  // One stored record of a file being read.
  struct ReadRecord : RecordFields {
    const std::uint8_t* name;
  };

  [[noreturn]] static void Fail(const TString& text, int line);
  [[noreturn]] void FailInvalid(int line) const;
  void Reset();
  void RequireRead(const char* operation) const;
  void RequireWrite(const char* operation) const;
  std::uint32_t Position32();
  void Begin(const TString& name, std::uint32_t version, bool inMemory);
  void CheckTree(std::uint64_t fileLength);
  ReadRecord RecordAt(std::uint32_t offset) const;
  void EnterRecord(std::uint32_t offset);
  // `length` bytes of the name are stored (at most 16).
  std::uint32_t NewRecord(const char* name, std::size_t length);
  // `length` is checked, `stored` bytes of the name go into its record.
  void BeginNamedEntry(const char* name, std::size_t length, std::size_t stored);
  void AddRecordChunk();
  WriteRecord& Record(std::uint32_t number) {
    return reinterpret_cast<WriteRecord*>(m_records[number / kChunkRecords].Data())
        [number % kChunkRecords];
  }
  void WriteTree();
  // Version 1 writing.
  void WriteHeaderField(std::int64_t header, int field, std::uint32_t value);

  std::unique_ptr<TFile> m_ownedFile;
  TFile& m_file;
  TString m_name;
  std::uint32_t m_version = 1;
  bool m_writeMode = false;
  bool m_readMode = false;
  bool m_inMemory = false;

  // Reading: the whole file is in memory (TFile::LoadWhole), and the cursor is the offset of
  // the current record; the records of the levels above it are on the parent stack.
  std::uint32_t m_headerSize = kRecordSize;
  std::uint32_t m_fieldStep = 8;
  std::uint32_t m_cursor = 0;
  std::uint64_t m_readEntries = 0;
  std::vector<std::uint32_t> m_readParents;
  bool m_first = false;
  std::uint32_t m_dataLength = 0;
  std::uint32_t m_userA = 0;
  std::uint32_t m_userB = 0;

  // Writing version 2: the records in creation order, in chunks that never move (a settings
  // file holds millions of entries), the current one and the entries owning its level. The
  // records of a normal writer are in creation order what Close writes in tree order; one
  // that gave an entry a second sub-directory, or the magic entry one, left records that
  // Close must leave out.
  static constexpr std::uint32_t kChunkRecords = 16384;
  std::vector<platform::MappedMemory> m_records;
  std::uint32_t m_recordCount = 0;
  std::uint32_t m_writeCurrent = 0;
  std::vector<std::uint32_t> m_writeParents;
  bool m_unlinkedRecords = false;

  // Version 1 writing: the header of the entry begun last at this level (-1 before the
  // first) and the headers of the owning entries.
  std::int64_t m_v1Header = -1;
  std::vector<std::int64_t> m_v1Stack;
};

}  // namespace ov
