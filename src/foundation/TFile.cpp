#include "foundation/TFile.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "foundation/ParallelFor.h"
#include "foundation/TException.h"

namespace ov {

namespace {

constexpr std::uint32_t kBlock = 8;
constexpr int kMaxLine = 4095;

std::uint64_t RoundToBlock(std::uint64_t n) { return (n + kBlock - 1) / kBlock * kBlock; }

platform::MappedMemory MapMemory(std::size_t size) {
  platform::MappedMemory memory;
  if (memory.Allocate(size)) throw std::bad_alloc();
  return memory;
}

// Translates an fopen mode into open(2) flags, so that the permission bits of a new file can
// be chosen; false for a mode fopen would refuse.
bool OpenFlags(const char* mode, int* flags) {
  if (mode == nullptr) return false;
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r':
      *flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      return false;
  }
  if (std::strchr(mode, 'x') != nullptr) *flags |= O_EXCL;
  *flags |= O_CLOEXEC;
  return true;
}

}  // namespace

// Both directions of the block cipher, keyed once per file object. The mode is ECB: every
// 8-byte block is enciphered on its own, so a large buffer can be split between threads.
class TFile::Cipher {
 public:
  explicit Cipher(const TFileKey& key) : m_key(key) {
    m_encryptor.SetKey(key.Bytes().data(), key.Bytes().size());
    m_decryptor.SetKey(key.Bytes().data(), key.Bytes().size());
  }
  // REQUIRES: size is a multiple of 8. Works in place.
  void Encipher(std::uint8_t* data, size_t size) { m_encryptor.ProcessData(data, data, size); }
  void Decipher(std::uint8_t* data, size_t size) { m_decryptor.ProcessData(data, data, size); }

  // The same over many parts, on several threads when they are large; each thread keys its
  // own cipher objects (they keep state while they work). REQUIRES: every part a multiple of 8.
  void InParallel(bool encipher, const std::vector<std::span<std::uint8_t>>& parts) {
    constexpr size_t kSlice = 1024 * 1024;
    std::vector<std::span<std::uint8_t>> slices;
    size_t total = 0;
    for (std::span<std::uint8_t> part : parts) {
      total += part.size();
      for (size_t done = 0; done < part.size(); done += kSlice) {
        slices.push_back(part.subspan(done, std::min(kSlice, part.size() - done)));
      }
    }
    if (total <= kSlice) {
      for (std::span<std::uint8_t> slice : slices) {
        encipher ? Encipher(slice.data(), slice.size()) : Decipher(slice.data(), slice.size());
      }
      return;
    }
    ParallelFor(slices.size(), [&](size_t i) { OnItsOwn(encipher, slices[i]); });
  }

  // With cipher objects of its own, so that several threads can work at once.
  void OnItsOwn(bool encipher, std::span<std::uint8_t> part) const {
    const auto& key = m_key.Bytes();
    if (encipher) {
      CryptoPP::ECB_Mode<CryptoPP::Blowfish>::Encryption cipher(key.data(), key.size());
      cipher.ProcessData(part.data(), part.data(), part.size());
    } else {
      CryptoPP::ECB_Mode<CryptoPP::Blowfish>::Decryption cipher(key.data(), key.size());
      cipher.ProcessData(part.data(), part.data(), part.size());
    }
  }

 private:
  TFileKey m_key;
  CryptoPP::ECB_Mode<CryptoPP::Blowfish>::Encryption m_encryptor;
  CryptoPP::ECB_Mode<CryptoPP::Blowfish>::Decryption m_decryptor;
};

TFile::TFile() : TFile(TFileKey::BuiltIn()) {}

TFile::TFile(const TFileKey& key) : TFile(key, platform::FileSystem::Real()) {}

TFile::TFile(const TFileKey& key, platform::FileSystem& fileSystem)
    : m_fileSystem(&fileSystem), m_cipher(std::make_unique<Cipher>(key)) {}

TFile::~TFile() {
  if (m_stream != nullptr) std::fclose(m_stream);
  (void)m_fileSystem->Close(m_file);
}

// The C stream keeps its buffering, positions and line reads; the bytes themselves move
// through the file system. A failed call hands the C library its error number.
class TFile::StreamPort {
 public:
  static ssize_t Read(void* cookie, char* buffer, size_t size) {
    TFile& file = *static_cast<TFile*>(cookie);
    std::size_t got = 0;
    if (platform::Error e = file.m_fileSystem->Read(file.m_file, buffer, size, got)) {
      errno = e.Code();
      return -1;
    }
    return static_cast<ssize_t>(got);
  }
  static ssize_t Write(void* cookie, const char* buffer, size_t size) {
    TFile& file = *static_cast<TFile*>(cookie);
    if (platform::Error e = file.m_fileSystem->Write(file.m_file, buffer, size)) {
      errno = e.Code();
      return -1;
    }
    return static_cast<ssize_t>(size);
  }
  static int Seek(void* cookie, off64_t* offset, int origin) {
    TFile& file = *static_cast<TFile*>(cookie);
    std::int64_t position = 0;
    if (platform::Error e = file.m_fileSystem->Seek(file.m_file, *offset, origin, position)) {
      errno = e.Code();
      return -1;
    }
    *offset = static_cast<off64_t>(position);
    return 0;
  }
  // The file is closed by its owner, which sees the error.
  static int Close(void*) { return 0; }
};

void TFile::Fail(const TString& text, int line) {
  throw TException(text, "TFile", static_cast<std::uint32_t>(line));
}

void TFile::Open(const TString& name, const char* mode) {
  Close();
  m_name = name;
  int flags = 0;
  if (!OpenFlags(mode, &flags))
    Fail(TString::Formatted("Cant open file %s", name.CStr()), __LINE__);
  std::optional<mode_t> createMode = m_createMode;
  if (!createMode && m_encrypted) createMode = 0600;
  // An existing file opened for writing takes the mode too: a settings file must not stay
  // readable by others just because an older copy was.
  if (m_fileSystem->Open(name.Str(), flags, createMode ? *createMode : 0666,
                         createMode.has_value(), m_file)) {
    Fail(TString::Formatted("Cant open file %s", name.CStr()), __LINE__);
  }
  // As a stream opened for appending only starts: at the end, so Tell gives the length.
  std::int64_t end = 0;
  if (mode[0] == 'a' && std::strchr(mode, '+') == nullptr) {
    (void)m_fileSystem->Seek(m_file, 0, SEEK_END, end);
  }
  static const cookie_io_functions_t kPort = {StreamPort::Read, StreamPort::Write,
                                              StreamPort::Seek, StreamPort::Close};
  m_stream = ::fopencookie(this, mode, kPort);
  if (m_stream == nullptr) {
    (void)m_fileSystem->Close(m_file);
    Fail(TString::Formatted("Cant open file %s", name.CStr()), __LINE__);
  }
  // A larger buffer than the default page: a settings file is written in millions of small
  // values, each a system call per 4 KiB otherwise.
  if ((flags & O_ACCMODE) != O_RDONLY) (void)std::setvbuf(m_stream, nullptr, _IOFBF, 64 * 1024);
  m_position = (flags & O_APPEND) != 0 ? -1 : 0;
  m_readOnly = (flags & O_ACCMODE) == O_RDONLY;
  m_readLength = -1;
  m_window.clear();
  m_windowStart = -1;
  m_streamBehind = false;
}

std::size_t TFile::ReadRaw(std::size_t wanted, const std::uint8_t** bytes) {
  constexpr std::size_t kWindow = 64 * 1024;
  const std::int64_t windowEnd = m_windowStart + static_cast<std::int64_t>(m_window.size());
  if (m_windowStart < 0 || m_position < m_windowStart ||
      m_position + static_cast<std::int64_t>(wanted) > windowEnd) {
    m_window.resize(std::max(kWindow, wanted));
    // A failed read ends the window where it stopped, as the end of the file would.
    std::size_t got = 0;
    (void)m_fileSystem->ReadAt(m_file, m_window.data(), m_window.size(), m_position, got);
    m_window.resize(got);
    m_windowStart = m_position;
  }
  const std::size_t offset = static_cast<std::size_t>(m_position - m_windowStart);
  *bytes = m_window.data() + offset;
  return std::min(wanted, m_window.size() - offset);
}

void TFile::SyncStream() {
  if (!m_streamBehind) return;
  m_streamBehind = false;
  if (m_position < 0 || ::fseeko(m_stream, static_cast<off_t>(m_position), SEEK_SET) != 0) {
    m_position = -1;
    Fail("Cant reposition file pointer", __LINE__);
  }
}

std::uint32_t TFile::Read(void* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  if (m_memory == Memory::kLoaded) return ReadLoaded(buffer, size);
  if (m_stream == nullptr)
    Fail(TString::Formatted("Cant read from file %s", m_name.CStr()), __LINE__);
  if (m_readOnly && m_position < 0) {
    // After a text read or a seek from the end the C stream knows where it stands.
    const off_t position = ::ftello(m_stream);
    if (position >= 0) m_position = position;
  }
  if (Windowed()) {
    // As the stream read would: the bytes up to the end of the file, the position after them.
    const std::size_t wanted = m_encrypted ? RoundToBlock(size) : size;
    const std::uint8_t* raw = nullptr;
    const std::size_t got = ReadRaw(wanted, &raw);
    m_streamBehind = true;
    m_position += static_cast<std::int64_t>(got);
    if (!m_encrypted) {
      std::memcpy(buffer, raw, got);
      return got == size ? 1 : 0;
    }
    m_work.assign(wanted, 0);
    std::memcpy(m_work.data(), raw, got);
    m_cipher->Decipher(m_work.data(), wanted);
    std::memcpy(buffer, m_work.data(), size);
    return static_cast<std::uint32_t>(got);
  }
  if (!m_encrypted) {
    const size_t items = std::fread(buffer, size, 1, m_stream);
    if (items == 1) {
      Advance(size);
    } else {
      m_position = -1;
    }
    return static_cast<std::uint32_t>(items);
  }
  const size_t rounded = RoundToBlock(size);
  m_work.assign(rounded, 0);
  const size_t got = std::fread(m_work.data(), 1, rounded, m_stream);
  Advance(static_cast<std::int64_t>(got));
  m_cipher->Decipher(m_work.data(), rounded);
  std::memcpy(buffer, m_work.data(), size);
  return static_cast<std::uint32_t>(got);
}

std::uint32_t TFile::Write(const void* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  if (m_memory == Memory::kWriting) {
    if (platform::Error e = m_fileSystem->CheckWrite(m_name.Str(), size)) {
      Fail(TString(e.Text()), __LINE__);
    }
    const std::uint64_t position = static_cast<std::uint64_t>(m_position);
    if (m_encrypted && position % kBlock != 0) {
      Fail("Unaligned enciphered write to a file in memory", __LINE__);
    }
    // The block's tail is zero, as the disk write pads it.
    const std::size_t tail = m_encrypted ? static_cast<std::size_t>(RoundToBlock(size) - size) : 0;
    PutMemory(position, static_cast<const std::uint8_t*>(buffer), size, tail);
    m_position = static_cast<std::int64_t>(position + size + tail);
    return 1;
  }
  if (m_memory == Memory::kLoaded || m_stream == nullptr) {
    Fail("Cant write to file, disk full or file write protected)", __LINE__);
  }
  if (platform::Error e = m_fileSystem->CheckWrite(m_name.Str(), size)) {
    m_position = -1;
    Fail(TString(e.Text()), __LINE__);
  }
  if (!m_encrypted) {
    if (std::fwrite(buffer, size, 1, m_stream) != 1) {
      m_position = -1;
      Fail("Cant write to file, disk full or file write protected)", __LINE__);
    }
    Advance(size);
    return 1;
  }
  // In pieces: the blocks are enciphered one by one anyway, and a large call (the record tree
  // of a settings file is about 100 MiB) then needs no copy of its whole size.
  constexpr size_t kPiece = 64 * 1024;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  for (size_t done = 0; done < size;) {
    const size_t piece = std::min<size_t>(kPiece, size - done);
    const size_t rounded = RoundToBlock(piece);
    m_work.resize(rounded);
    std::memcpy(m_work.data(), bytes + done, piece);
    std::memset(m_work.data() + piece, 0, rounded - piece);
    m_cipher->Encipher(m_work.data(), rounded);
    if (std::fwrite(m_work.data(), rounded, 1, m_stream) != 1) {
      m_position = -1;
      Fail("Cant write to file, disk full or file write protected)", __LINE__);
    }
    Advance(static_cast<std::int64_t>(rounded));
    done += piece;
  }
  return 1;
}

int TFile::Seek(std::int64_t offset, int origin) {
  if (m_memory != Memory::kNone) {
    std::int64_t target = offset;
    if (origin == SEEK_CUR) {
      target += m_position;
    } else if (origin == SEEK_END) {
      target += static_cast<std::int64_t>(m_memoryLength);
    } else if (origin != SEEK_SET) {
      target = -1;
    }
    if (target < 0) Fail("Cant reposition file pointer", __LINE__);
    m_position = target;
    return 0;
  }
  // Readers seek to every entry's data; on a read-only stream that only moves the window's
  // position. (An update stream needs the real seek between writing and reading.)
  if (Windowed() && origin != SEEK_END) {
    const std::int64_t target = origin == SEEK_SET ? offset : m_position + offset;
    if (target < 0) Fail("Cant reposition file pointer", __LINE__);
    m_position = target;
    m_streamBehind = true;
    return 0;
  }
  // Every seek below sets the stream's position itself (a relative one only happens while
  // the stream is in step).
  m_streamBehind = false;
  if (m_stream == nullptr || (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) ||
      ::fseeko(m_stream, static_cast<off_t>(offset), origin) != 0) {
    m_position = -1;
    Fail("Cant reposition file pointer", __LINE__);
  }
  if (origin == SEEK_SET) {
    m_position = offset;
  } else if (origin == SEEK_CUR) {
    Advance(offset);
  } else {
    m_position = -1;
  }
  return 0;
}

std::int64_t TFile::Tell() {
  if (m_memory != Memory::kNone) return m_position;
  if (m_stream != nullptr && m_position >= 0) return m_position;
  const std::int64_t position = m_stream == nullptr ? -1 : ::ftello(m_stream);
  if (position < 0) Fail("Cant read file position", __LINE__);
  m_position = position;
  return position;
}

void TFile::Close() {
  ReleaseMemory();
  m_position = -1;
  m_window.clear();
  m_windowStart = -1;
  m_streamBehind = false;
  if (m_stream != nullptr) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  (void)m_fileSystem->Close(m_file);
}


std::span<const std::uint8_t> TFile::TImage::GetPiece(std::size_t index) const {
  const std::uint64_t start = std::uint64_t{index} * kMemoryPiece;
  return {m_pieces[index].Data(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                     kMemoryPiece, m_size - start))};
}

void TFile::ReleaseMemory() {
  m_memory = Memory::kNone;
  m_memoryLength = 0;
  m_pieces.clear();
  m_loaded = platform::MappedMemory();
  m_loadedSize = 0;
}

void TFile::OpenInMemory(const TString& name) {
  Close();
  m_name = name;
  m_memory = Memory::kWriting;
  m_position = 0;
}

void TFile::ReserveInMemory(std::uint64_t bytes) {
  if (m_memory != Memory::kWriting) return;
  while (m_pieces.size() * std::uint64_t{kMemoryPiece} < bytes) {
    m_pieces.push_back(MapMemory(kMemoryPiece));
  }
  // From the end of what is written on: the piece that holds it (the first one, made by a
  // header written before the call) is as fresh past it as the new ones.
  ZeroBlocksFrom(m_pieces, kMemoryPiece, m_memoryLength);
}

// Copies bytes, then `zeros` zero bytes, to a position of the file in memory; a gap before it
// (a seek past the end) reads as zero bytes, as on disk. Pieces are never moved, so a large
// file grows without copying what it holds.
void TFile::PutMemory(std::uint64_t position, const std::uint8_t* bytes, std::size_t size,
                      std::size_t zeros) {
  const std::uint64_t end = position + size + zeros;
  const std::size_t piece = static_cast<std::size_t>(position / kMemoryPiece);
  const std::size_t offset = static_cast<std::size_t>(position % kMemoryPiece);
  // The usual case, a value added at the end inside the current piece: one copy.
  if (position <= m_memoryLength && piece < m_pieces.size() &&
      offset + size + zeros <= kMemoryPiece) {
    std::uint8_t* to = m_pieces[piece].Data() + offset;
    std::memcpy(to, bytes, size);
    std::memset(to + size, 0, zeros);
    m_memoryLength = std::max(m_memoryLength, end);
    return;
  }
  while (m_pieces.size() * std::uint64_t{kMemoryPiece} < end) {
    m_pieces.push_back(MapMemory(kMemoryPiece));
  }
  const std::uint64_t copied = position + size;
  for (std::uint64_t at = std::min(m_memoryLength, position); at < end;) {
    const std::size_t from = static_cast<std::size_t>(at % kMemoryPiece);
    const std::size_t part =
        static_cast<std::size_t>(std::min<std::uint64_t>(kMemoryPiece - from, end - at));
    std::uint8_t* to = m_pieces[at / kMemoryPiece].Data() + from;
    // Each part lies wholly in the gap, the bytes or the zeros: their bounds split it.
    const std::uint64_t partEnd = at + part;
    if (at < position) {
      const std::size_t gap = static_cast<std::size_t>(std::min(partEnd, position) - at);
      std::memset(to, 0, gap);
      at += gap;
    } else if (at < copied) {
      const std::size_t n = static_cast<std::size_t>(std::min(partEnd, copied) - at);
      std::memcpy(to, bytes + (at - position), n);
      at += n;
    } else {
      std::memset(to, 0, part);
      at += part;
    }
  }
  m_memoryLength = std::max(m_memoryLength, end);
}

TFile::TImage TFile::TakeImage() {
  TImage image;
  if (m_memory != Memory::kWriting) return image;
  image.m_size = m_memoryLength;
  image.m_pieces = std::move(m_pieces);
  image.m_pieces.resize((m_memoryLength + kMemoryPiece - 1) / kMemoryPiece);
  if (m_encrypted) {
    // Every write started on a block boundary and was padded to whole blocks, so the length
    // is whole blocks too, and enciphering the whole image gives the blocks of the writes.
    std::vector<std::span<std::uint8_t>> parts;
    for (std::size_t i = 0; i < image.m_pieces.size(); ++i) {
      const std::span<const std::uint8_t> piece = image.GetPiece(i);
      parts.emplace_back(image.m_pieces[i].Data(), RoundToBlock(piece.size()));
    }
    m_cipher->InParallel(true, parts);
  }
  Close();
  return image;
}

void TFile::LoadWhole(const TString& name) {
  Close();
  m_name = name;
  if (m_fileSystem->Open(name.Str(), O_RDONLY | O_CLOEXEC, 0, false, m_file)) {
    Fail(TString::Formatted("Cant open file %s", name.CStr()), __LINE__);
  }
  std::int64_t length = 0;
  if (m_fileSystem->GetLength(m_file, length) || length < 0) length = 0;
  const std::size_t capacity = RoundToBlock(static_cast<std::uint64_t>(length));
  platform::MappedMemory mapped = MapMemory(capacity);
  std::uint8_t* const bytes = mapped.Data();
  // Read and deciphered in slices on several threads: the copies from the page cache and the
  // first touch of the fresh memory then run in parallel too. A failed or short read ends the
  // file where it stopped, as it ends a stream's reads.
  constexpr std::size_t kSlice = 1024 * 1024;
  const std::size_t fileBytes = static_cast<std::size_t>(length);
  const std::size_t slices = (fileBytes + kSlice - 1) / kSlice;
  std::vector<std::size_t> sliceGot(slices, 0);
  ParallelFor(slices, [&](std::size_t i) {
    const std::size_t offset = i * kSlice;
    const std::size_t wanted = std::min(kSlice, fileBytes - offset);
    (void)m_fileSystem->ReadAt(m_file, bytes + offset, wanted,
                               static_cast<std::int64_t>(offset), sliceGot[i]);
    if (m_encrypted && sliceGot[i] == wanted && wanted % kBlock == 0) {
      m_cipher->OnItsOwn(false, {bytes + offset, wanted});
    }
  });
  (void)m_fileSystem->Close(m_file);
  std::size_t got = 0;
  for (std::size_t i = 0; i < slices; ++i) {
    got += sliceGot[i];
    if (sliceGot[i] < std::min(kSlice, fileBytes - i * kSlice)) break;
  }
  const std::size_t size = m_encrypted ? RoundToBlock(got) : got;
  if (m_encrypted) {
    // The slices not deciphered above: a short one and the last part block, which is
    // deciphered with zero bytes after the end, as a stream read does.
    std::memset(bytes + got, 0, size - got);
    for (std::size_t i = 0; i < slices && i * kSlice < size; ++i) {
      const std::size_t offset = i * kSlice;
      const std::size_t wanted = std::min(kSlice, fileBytes - offset);
      if (sliceGot[i] == wanted && wanted % kBlock == 0) continue;
      m_cipher->Decipher(bytes + offset, std::min(kSlice, size - offset));
    }
  }
  m_loaded = std::move(mapped);
  m_loadedSize = size;
  m_memory = Memory::kLoaded;
  m_memoryLength = got;
  m_position = 0;
}

std::span<const std::uint8_t> TFile::GetLoadedBytes() const {
  if (m_memory != Memory::kLoaded) return {};
  return {m_loaded.Data(), static_cast<std::size_t>(m_memoryLength)};
}

// What a stream read at the position gives: the bytes up to the end of the file, deciphered
// by whole blocks with zero bytes in place of those past the end.
std::uint32_t TFile::ReadLoaded(void* buffer, std::uint32_t size) {
  const std::uint64_t position = static_cast<std::uint64_t>(m_position);
  const std::uint64_t wanted = m_encrypted ? RoundToBlock(size) : size;
  const std::uint64_t got =
      position >= m_memoryLength ? 0 : std::min(wanted, m_memoryLength - position);
  m_position += static_cast<std::int64_t>(got);
  if (!m_encrypted) {
    if (got > 0) std::memcpy(buffer, m_loaded.Data() + position, got);
    return got == size ? 1 : 0;
  }
  if (position % kBlock == 0 && position + wanted <= m_loadedSize) {
    std::memcpy(buffer, m_loaded.Data() + position, size);
    return static_cast<std::uint32_t>(got);
  }
  m_work.assign(wanted, 0);
  if (position % kBlock == 0) {
    // The deciphered blocks are at hand; blocks wholly past the end are deciphered zeros.
    const std::uint64_t inMemory =
        position >= m_loadedSize ? 0 : std::min<std::uint64_t>(wanted, m_loadedSize - position);
    if (inMemory > 0) std::memcpy(m_work.data(), m_loaded.Data() + position, inMemory);
    if (inMemory < wanted) {
      std::fill(m_work.begin() + static_cast<std::ptrdiff_t>(inMemory), m_work.end(), 0);
      m_cipher->Decipher(m_work.data() + inMemory, wanted - inMemory);
    }
  } else if (got > 0) {
    // Off the block boundary (only a damaged file's offsets lead here): the stored bytes come
    // back by enciphering the deciphered blocks around them, and are deciphered as read.
    const std::uint64_t first = position / kBlock * kBlock;
    std::vector<std::uint8_t> raw(m_loaded.Data() + first,
                                  m_loaded.Data() + RoundToBlock(position + got));
    m_cipher->Encipher(raw.data(), raw.size());
    std::memcpy(m_work.data(), raw.data() + (position - first), got);
    m_cipher->Decipher(m_work.data(), wanted);
  } else {
    m_cipher->Decipher(m_work.data(), wanted);
  }
  std::memcpy(buffer, m_work.data(), size);
  return static_cast<std::uint32_t>(got);
}

void TFile::SeekToEnd() { Seek(0, SEEK_END); }

std::int64_t TFile::GetLength() {
  if (m_memory != Memory::kNone) return static_cast<std::int64_t>(m_memoryLength);
  // Every string read checks its length against the rest of the file; a read-only stream's
  // length is asked of the system once, not once a string.
  if (m_stream != nullptr && m_readOnly && m_readLength >= 0) return m_readLength;
  if (m_stream != nullptr && m_readOnly && !m_fileSystem->GetLength(m_file, m_readLength)) {
    return m_readLength;
  }
  m_readLength = -1;
  const std::int64_t position = Tell();
  Seek(0, SEEK_END);
  const std::int64_t length = Tell();
  Seek(position, SEEK_SET);
  return length;
}

void TFile::Rename(const TString& oldName, const TString& newName) {
  if (m_fileSystem->RenameNoReplace(oldName.Str(), newName.Str())) {
    Fail("Cant rename file (new name invalide ?)", __LINE__);
  }
}

void TFile::Remove(const TString& name) {
  if (m_fileSystem->Unlink(name.Str())) Fail("Cant remove file (already deleted ?)", __LINE__);
}

bool TFile::ReadLine(TString* line) {
  if (m_memory != Memory::kNone || m_stream == nullptr)
    Fail(TString::Formatted("Cant read from file %s", m_name.CStr()), __LINE__);
  SyncStream();
  m_position = -1;
  char buffer[kMaxLine + 1];
  if (std::fgets(buffer, sizeof buffer, m_stream) == nullptr) {
    if (std::feof(m_stream) && !std::ferror(m_stream)) return false;
    std::clearerr(m_stream);
    Fail(TString::Formatted("Cant read from file %s", m_name.CStr()), __LINE__);
  }
  size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] == '\n') --length;
  if (length > 0 && buffer[length - 1] == '\r') --length;
  *line = TString(std::string_view(buffer, length));
  return true;
}

bool TFile::WriteText(const TString& text) {
  SyncStream();
  if (m_memory != Memory::kNone || m_stream == nullptr) {
    Fail("Cant write to disk, disk full", __LINE__);
  }
  m_position = -1;
  if (platform::Error e = m_fileSystem->CheckWrite(m_name.Str(), text.GetLength())) {
    Fail(TString(e.Text()), __LINE__);
  }
  if (std::fputs(text.CStr(), m_stream) < 0) Fail("Cant write to disk, disk full", __LINE__);
  return true;
}

bool TFile::IsEOF() { return Tell() >= GetLength(); }

TString TFile::GetName() const { return m_name; }

std::FILE* TFile::GetHandle() const { return m_stream; }

std::uint32_t TFile::ReadByte(std::uint8_t* value) { return Read(value, 1); }

std::uint32_t TFile::WriteByte(const std::uint8_t* value) { return Write(value, 1); }

std::uint32_t TFile::ReadShort(std::uint16_t* value) {
  std::uint8_t bytes[2] = {0, 0};
  const std::uint32_t result = Read(bytes, 2);
  *value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return result;
}

std::uint32_t TFile::WriteShort(const std::uint16_t* value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(*value),
                                 static_cast<std::uint8_t>(*value >> 8)};
  return Write(bytes, 2);
}

std::uint32_t TFile::ReadLong(std::uint32_t* value) {
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  const std::uint32_t result = Read(bytes, 4);
  *value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
  return result;
}

std::uint32_t TFile::WriteLong(const std::uint32_t* value) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(*value), static_cast<std::uint8_t>(*value >> 8),
      static_cast<std::uint8_t>(*value >> 16), static_cast<std::uint8_t>(*value >> 24)};
  return Write(bytes, 4);
}

void TFile::WriteString(const TString& text) {
  const std::uint32_t length = static_cast<std::uint32_t>(text.GetLength()) + 1;
  WriteLong(&length);
  Write(text.CStr(), length);
}

void TFile::ReadString(TString* text) {
  std::uint32_t length = 0;
  ReadLong(&length);
  if (length == 0) {
    *text = "";
    return;
  }
  // A damaged length must not make us allocate or read what the file does not hold.
  const std::uint64_t stored = m_encrypted ? RoundToBlock(length) : length;
  const std::int64_t remaining = GetLength() - Tell();
  if (remaining < 0 || stored > static_cast<std::uint64_t>(remaining)) {
    Fail(TString::Formatted("Cant read from file %s", GetName().CStr()), __LINE__);
  }
  // Read straight into the text's own buffer: a settings walk reads millions of texts.
  std::string value(length, '\0');
  Read(value.data(), length);
  value.resize(::strnlen(value.data(), length));
  *text = TString(std::move(value));
}

bool TFile::TryRename(const TString& oldName, const TString& newName) {
  return !platform::FileSystem::Real().Rename(oldName.Str(), newName.Str());
}

bool TFile::TryRemove(const TString& name) {
  return !platform::FileSystem::Real().Unlink(name.Str());
}

bool TFile::ChangeMode(const TString& name, int mode) {
  platform::FileSystem& fileSystem = platform::FileSystem::Real();
  platform::FileInfo info;
  if (fileSystem.GetInfo(name.Str(), info)) return false;
  mode_t bits = info.mode;
  if ((mode & S_IWUSR) != 0) {
    bits |= S_IWUSR;
  } else {
    bits &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  }
  return !fileSystem.ChangeMode(name.Str(), bits);
}

void TFile::GetSizeAndTime(const char* name, std::uint64_t* size, std::int64_t* modified) {
  platform::FileSystem& fileSystem = platform::FileSystem::Real();
  platform::File file;
  if (fileSystem.Open(name, O_RDONLY, 0, false, file)) Fail("Can not open file", __LINE__);
  platform::FileInfo info;
  const bool failed = static_cast<bool>(fileSystem.GetOpenFileInfo(file, info));
  (void)fileSystem.Close(file);
  if (failed) Fail("Can not access file information", __LINE__);
  *size = info.size;
  *modified = info.modified;
}

bool TFile::MakeDirectory(const char* path) {
  (void)platform::FileSystem::Real().MakeDirectory(path, 0755);
  return true;
}

bool TFile::FindFiles(const char* dir, const char* pattern, TPtrArray<TString>* list,
                      bool ignoreCase) {
  std::vector<std::string> names;
  if (platform::FileSystem::Real().ListDirectory(dir, names)) return false;
  // "*.*" is the habitual pattern for every file; on this system it would miss names
  // without a dot.
  if (std::strcmp(pattern, "*.*") != 0) {
    const int flags = ignoreCase ? FNM_CASEFOLD : 0;
    std::erase_if(names, [pattern, flags](const std::string& name) {
      return ::fnmatch(pattern, name.c_str(), flags) != 0;
    });
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) list->Add(TString::Formatted("%s/%s", dir, name.c_str()));
  return !names.empty();
}

bool TFile::Exists(const char* name) { return platform::FileSystem::Real().Exists(name); }

}  // namespace ov
