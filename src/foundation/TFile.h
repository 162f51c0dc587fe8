// TFile: the system's own file stream over a C stream, with typed little-endian reads and writes
// of 8-, 16- and 32-bit values and length-prefixed strings, text lines and static file helpers.
// Every byte goes to and from the disk through a platform::FileSystem (the real one unless the
// owner hands in another), and each Write and WriteText is first cleared with it.
// Everything that goes through Read and Write is enciphered with Blowfish, each 8-byte block
// on its own, unless the owner calls DisableEncryption right after construction; so every
// enciphered call occupies whole 8-byte blocks on disk and readers repeat the writer's call
// sizes. Failures throw TException. Not thread-safe: a file belongs to one thread at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "foundation/TFileKey.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/MappedMemory.h"

namespace ov {

class TFile {
 public:
  // The bytes of a file written in memory, in order, in pieces.
  class TImage {
   public:
    std::uint64_t GetSize() const { return m_size; }
    std::size_t GetPieceCount() const { return m_pieces.size(); }
    std::span<const std::uint8_t> GetPiece(std::size_t index) const;

   private:
    friend class TFile;
    // Each kMemoryPiece bytes long but the last.
    std::vector<platform::MappedMemory> m_pieces;
    std::uint64_t m_size = 0;
  };

  // Keyed with the built-in key (the key of the shipped data files).
  TFile();
  // Keyed with the given key (the installation's key for the files it writes).
  explicit TFile(const TFileKey& key);
  // Keyed with the given key; every file operation goes through `fileSystem`, which must
  // outlive this object.
  TFile(const TFileKey& key, platform::FileSystem& fileSystem);
  virtual ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Opens the file with an fopen mode ("rb", "w+b", "r+b", "ab" ...). A file this call creates
  // gets the create mode (see SetCreateMode). Throws "Cant open file <name>" on failure.
  virtual void Open(const TString& name, const char* mode);
  // Enciphered: reads size rounded up to 8 bytes, deciphers and returns the bytes the stream
  // delivered (a short read leaves the deciphered zero blocks). Plain: returns the item count.
  virtual std::uint32_t Read(void* buffer, std::uint32_t size);
  // Returns 1 when written; a short write throws, and so does a write the file system refuses
  // (with the file system's error text).
  virtual std::uint32_t Write(const void* buffer, std::uint32_t size);
  // origin 0 start, 1 current, 2 end; returns 0, throws "Cant reposition file pointer".
  virtual int Seek(std::int64_t offset, int origin);
  virtual std::int64_t Tell();
  virtual void Close();
  virtual void SeekToEnd();
  virtual std::int64_t GetLength();
  // Moves a file; like the system call it replaces, it refuses to overwrite an existing file.
  virtual void Rename(const TString& oldName, const TString& newName);
  virtual void Remove(const TString& name);
  // One text line of at most 4095 characters, never deciphered, without its trailing LF and
  // then CR; false at the end of the file.
  virtual bool ReadLine(TString* line);
  // Writes the text as it is, never enciphered; returns true.
  virtual bool WriteText(const TString& text);
  virtual bool IsEOF();
  virtual TString GetName() const;
  // The C stream. Its own position can lag behind Tell() on a file opened for reading only.
  virtual std::FILE* GetHandle() const;

  // Opens `name` for writing in memory, as "w+b" would on disk: Write, Seek, Tell, SeekToEnd
  // and GetLength work on the memory, and each Write is still cleared with the file system.
  // The blocks stay plain until TakeImage enciphers them all at once, so a writer that holds
  // locks while it writes spends no time on the cipher. Text I/O is refused.
  // REQUIRES when enciphered: every Write starts on an 8-byte boundary (so the blocks are the
  // ones a disk write would have enciphered).
  void OpenInMemory(const TString& name);
  // For a file opened by OpenInMemory: makes room for `bytes` and touches it on several
  // threads, so later writes meet no fresh memory.
  void ReserveInMemory(std::uint64_t bytes);
  // Ends a file opened by OpenInMemory and hands over its bytes, enciphered when the file is
  // (a large image on several threads). The file is closed afterwards.
  TImage TakeImage();
  // Opens for reading ("rb") and reads the whole file into memory at once, deciphered on
  // several threads when large; every Read and Seek after that works on the memory, with the
  // results a stream read would give. Text I/O is refused. Throws "Cant open file <name>".
  void LoadWhole(const TString& name);
  // The plain bytes of a file opened by LoadWhole (its length on disk); empty otherwise.
  std::span<const std::uint8_t> GetLoadedBytes() const;

  void DisableEncryption() { m_encrypted = false; }
  bool IsEncrypted() const { return m_encrypted; }
  // The permission bits of a file that Open creates. Enciphered files hold settings, secrets
  // or statistics, so without a call they are created (and, when opened for writing, reset)
  // to 0600; plain files get the usual 0666 less the umask.
  void SetCreateMode(mode_t mode) { m_createMode = mode; }

  // Typed values, little-endian, each through one Read or Write call.
  std::uint32_t ReadByte(std::uint8_t* value);
  std::uint32_t WriteByte(const std::uint8_t* value);
  std::uint32_t ReadShort(std::uint16_t* value);
  std::uint32_t WriteShort(const std::uint16_t* value);
  std::uint32_t ReadLong(std::uint32_t* value);
  std::uint32_t WriteLong(const std::uint32_t* value);
  // A u32 length (characters + 1) by one Write, then the characters and their zero by another.
  void WriteString(const TString& text);
  // The reverse; a stored length that runs past the end of the file (a damaged file) throws
  // "Cant read from file <name>" before anything is allocated.
  void ReadString(TString* text);

  // Static helpers; they use no TFile object.
  static bool TryRename(const TString& oldName, const TString& newName);
  static bool TryRemove(const TString& name);
  // With the owner-write bit in mode the file becomes writable, otherwise read-only.
  static bool ChangeMode(const TString& name, int mode);
  // Size in bytes and modification time (seconds since 1970, UTC). Throws "Can not open file"
  // or "Can not access file information".
  static void GetSizeAndTime(const char* name, std::uint64_t* size, std::int64_t* modified);
  // Creates the directory (0755); true in every case, also when it exists or cannot be made.
  static bool MakeDirectory(const char* path);
  // Appends "dir/name" for every entry of dir whose name matches the shell pattern ("." and
  // ".." included when they match; "*.*" matches every name), in name order. False when
  // nothing matches. With ignoreCase, letters match without regard to case (as on the
  // systems the habitual patterns come from: "*.mib" also finds IF-MIB.MIB).
  static bool FindFiles(const char* dir, const char* pattern, TPtrArray<TString>* list,
                        bool ignoreCase = false);
  static bool Exists(const char* name);

 protected:
  // Throws a TException of this unit.
  [[noreturn]] static void Fail(const TString& text, int line);

 private:
  class Cipher;
  enum class Memory : std::uint8_t { kNone, kWriting, kLoaded };
  static constexpr std::size_t kMemoryPiece = 4 * 1024 * 1024;
  // The C stream's reads, writes and seeks, sent to the file system.
  class StreamPort;

  // The stream position as this object moved it, so that Tell needs no system call; -1 when
  // unknown (after text I/O, a seek from the end or a failed call).
  void Advance(std::int64_t bytes) { m_position = m_position < 0 ? -1 : m_position + bytes; }

  platform::FileSystem* m_fileSystem;
  platform::File m_file;
  std::FILE* m_stream = nullptr;
  std::int64_t m_position = -1;
  // Opened for reading only: the length on disk is the length of the stream.
  bool m_readOnly = false;
  // The length of a read-only stream, taken once at its first use; -1 before.
  std::int64_t m_readLength = -1;
  bool m_encrypted = true;
  TString m_name;
  std::optional<mode_t> m_createMode;
  std::unique_ptr<Cipher> m_cipher;
  // Reused by every enciphered call, so large files do not allocate per value.
  std::vector<std::uint8_t> m_work;

  // A read-only stream is read through a window of its raw bytes, by position: the many small
  // reads and seeks of a settings walk then need no system call. The C stream's own position
  // is brought up to date only for the text reads that go through it.
  std::size_t ReadRaw(std::size_t wanted, const std::uint8_t** bytes);
  void SyncStream();
  bool Windowed() const { return m_stream != nullptr && m_readOnly && m_position >= 0; }
  std::vector<std::uint8_t> m_window;
  std::int64_t m_windowStart = -1;
  bool m_streamBehind = false;

  // A file in memory (OpenInMemory, LoadWhole); m_position is then always known.
  void PutMemory(std::uint64_t position, const std::uint8_t* bytes, std::size_t size,
                 std::size_t zeros);
  std::uint32_t ReadLoaded(void* buffer, std::uint32_t size);
  void ReleaseMemory();
  Memory m_memory = Memory::kNone;
  std::uint64_t m_memoryLength = 0;
  // Writing: pieces of kMemoryPiece bytes, filled up to m_memoryLength. Mapped, so that they
  // go back to the system when freed.
  std::vector<platform::MappedMemory> m_pieces;
  // Loaded: the plain bytes; a last part block is deciphered with zero bytes after the end,
  // as a stream read deciphers it.
  // Not a vector: zero-filling 100 MiB first would touch every page twice.
  platform::MappedMemory m_loaded;
  std::uint64_t m_loadedSize = 0;
};

}  // namespace ov
