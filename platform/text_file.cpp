#include "platform/text_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/host_names.h"

namespace {

constexpr size_t kBlockSize = AtomicFileWriter::kBlockSize;

std::string Reason(int error) { return ErrorText(error); }

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, FileSystem& fs)
    : path_(std::move(path)), fs_(fs) {
  if (const int error = fs_.CreateTemporary(path_, handle_, temporary_)) {
    handle_ = kNoFile;
    Fail(error);
  }
  buffer_.reserve(kBlockSize);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!done_) Discard();
}

void AtomicFileWriter::Append(std::string_view bytes) {
  if (done_) Fail(EBADF);
  if (buffer_.size() + bytes.size() > kBlockSize) {
    Flush();
    if (bytes.size() >= kBlockSize) {
      WriteOut(bytes.data(), bytes.size());
      return;
    }
  }
  buffer_.append(bytes);
}

void AtomicFileWriter::Commit() {
  if (done_) Fail(EBADF);
  Flush();
  if (reserved_ > written_) {
    if (const int error = fs_.Truncate(handle_, written_)) Fail(error);
  }
  const FileHandle handle = handle_;
  handle_ = kNoFile;
  if (const int error = fs_.Close(handle)) Fail(error);
  if (const int error = fs_.Rename(temporary_, path_)) Fail(error);
  done_ = true;
}

void AtomicFileWriter::Flush() {
  if (buffer_.empty()) return;
  WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
}

// Past the first block the file's space is reserved ahead in growing steps:
// its blocks are then allocated as they are written, so the rename that
// replaces an earlier file need not first push the new data out, and a full
// disk shows at the reservation. Commit cuts what was reserved beyond.
void AtomicFileWriter::WriteOut(const char* data, size_t size) {
  if (written_ + size > kBlockSize && written_ + size > reserved_) {
    reserved_ = written_ + size + std::max<uint64_t>(4 * kBlockSize, written_ / 4);
    if (const int error = fs_.Reserve(handle_, reserved_)) Fail(error);
  }
  if (const int error = fs_.Write(handle_, data, size)) Fail(error);
  written_ += size;
}

void AtomicFileWriter::Discard() {
  if (handle_ != kNoFile) fs_.Close(handle_);
  handle_ = kNoFile;
  if (!temporary_.empty()) fs_.Remove(temporary_);
  temporary_.clear();
  done_ = true;
}

void AtomicFileWriter::Fail(int error) {
  Discard();
  throw InOutError("Cannot create file " + HostNameForDisplay(path_) + ": " + Reason(error));
}

LineFileReader::LineFileReader(std::string path, FileSystem& fs) : path_(std::move(path)), fs_(fs) {
  if (const int error = fs_.OpenForReading(path_, handle_)) {
    handle_ = kNoFile;
    throw InOutError("Cannot open file " + HostNameForDisplay(path_) + ": " + Reason(error));
  }
}

LineFileReader::~LineFileReader() {
  if (handle_ != kNoFile) fs_.Close(handle_);
}

bool LineFileReader::Next(std::string_view& line) {
  size_t end = 0;
  size_t next = 0;
  while (!FindBreak(end, next)) {
    if (atEnd_) {
      if (pos_ >= buffer_.size()) return false;
      end = next = buffer_.size();  // a last line without a break
      break;
    }
    ReadMore();
  }
  line = std::string_view(buffer_).substr(pos_, end - pos_);
  pos_ = next;
  return true;
}

// The break ending the line at pos_: the line ends before `end`, the next
// one starts at `next`. A CR at the end of the data read so far waits for
// the next block, which may begin with its LF.
bool LineFileReader::FindBreak(size_t& end, size_t& next) {
  const char* data = buffer_.data();
  const size_t size = buffer_.size();
  if (pos_ >= size) return false;
  // A long line arriving in many reads is searched once, not once per read.
  const size_t from = std::max(pos_, scanned_);
  if (!lfKnown_ || nextLf_ < pos_) {
    const void* lf = std::memchr(data + from, '\n', size - from);
    nextLf_ = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
    lfKnown_ = true;
  }
  const void* cr = nextLf_ > from ? std::memchr(data + from, '\r', nextLf_ - from) : nullptr;
  if (cr == nullptr) {
    if (nextLf_ == size) {
      scanned_ = size;
      return false;
    }
    end = nextLf_;
    next = nextLf_ + 1;
    return true;
  }
  end = static_cast<size_t>(static_cast<const char*>(cr) - data);
  if (end + 1 == size && !atEnd_) {
    scanned_ = end;
    return false;
  }
  next = end + 1 < size && data[end + 1] == '\n' ? end + 2 : end + 1;
  return true;
}

void LineFileReader::ReadMore() {
  buffer_.erase(0, pos_);
  scanned_ = scanned_ > pos_ ? scanned_ - pos_ : 0;
  pos_ = 0;
  lfKnown_ = false;
  // Read into a block of its own: growing the buffer by a whole block for
  // each read would clear a megabyte per short read (a pipe, a slow disk).
  if (block_.empty()) block_.resize(kBlockSize);
  size_t got = 0;
  if (const int error = fs_.Read(handle_, block_.data(), block_.size(), got))
    throw InOutError("Cannot read file " + HostNameForDisplay(path_) + ": " + Reason(error));
  buffer_.append(block_.data(), got);
  if (got == 0) atEnd_ = true;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, FileSystem& fs) {
  AtomicFileWriter writer(path, fs);
  writer.Append(bytes);
  writer.Commit();
}

std::string ReadFileBytes(const std::string& path, FileSystem& fs) {
  FileHandle handle = kNoFile;
  if (const int error = fs.OpenForReading(path, handle))
    throw InOutError("Cannot open file " + HostNameForDisplay(path) + ": " + Reason(error));
  std::string bytes;
  // Room for the whole file at once, so a large file is held once and not
  // twice while the text grows.
  FileIdentity identity;
  if (fs.Identity(handle, identity) == 0 && identity.size < bytes.max_size())
    bytes.reserve(static_cast<size_t>(identity.size));
  char block[1 << 16];
  for (;;) {
    size_t got = 0;
    if (const int error = fs.Read(handle, block, sizeof block, got)) {
      fs.Close(handle);
      throw InOutError("Cannot read file " + HostNameForDisplay(path) + ": " + Reason(error));
    }
    if (got == 0) break;
    bytes.append(block, got);
  }
  fs.Close(handle);
  return bytes;
}
