// files.hpp - regular files only: opening with a reason for each refusal,
// text files read by lines, output files written under a lock with a running
// hash of their bytes, and the queries a run makes before it writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hash.hpp"
#include "platform/text.hpp"

namespace equ {

// Why a file was not opened. Only regular files are ever opened: a FIFO, a
// device or a socket would block the open or never end, and is refused like
// a folder, without waiting.
// Busy: another run holds the file (see OutputFile).
enum class FileRefusal { None, Missing, NotRegular, NameTooLong, Denied, Busy };
// What a refusal says after the file's name: "does not exist", "is not a regular file", ...
std::string_view refusalText(FileRefusal refusal);
// Opens name with flags (O_RDONLY or O_WRONLY, nothing that creates) if it is
// a regular file; fd is then open, close-on-exec and in blocking mode. A
// failure other than the file's name or kind is the error stop.
FileRefusal openRegularFile(const std::string& name, int flags, int& fd);

// A text file read line by line with the console's line rules, Ctrl-Z ending it.
class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();
  // Opens an existing regular file for reading and says why not otherwise.
  FileRefusal openChecked(const std::string& name);
  // The same as a yes or no: false for a missing file, a folder, a FIFO or
  // device, a name too long or one that may not be read.
  bool open(const std::string& name) { return openChecked(name) == FileRefusal::None; }
  bool isOpen() const { return file_ != nullptr; }
  // No character left, or the next one is Ctrl-Z.
  bool atEnd();
  // Reads the next line into text (at most 255 characters); false at the end.
  bool readLine(std::string& text);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

// An output file: created only when its name is free, written through a buffer.
// A file this run created stays provisional until commit(): a run refused
// before it computed anything (the fatal report, the error stop) removes it,
// so it neither uses up a name nor leaves an empty result behind.
// Every file opened to write is held under an exclusive lock (flock) while it
// is open: two runs appending to one journal or output interleave their
// bytes, so a second run is refused (Busy) instead. Readers take no lock.
// The object also keeps a hash (FNV-1a, 64 bits) of the file's bytes from
// the start, so that a journal can vouch for what a file held at a point.
class OutputFile : public Sink {
 public:
  // The hash contentHash keeps: fnv64 of bytes, going on from hash.
  static std::uint64_t hashBytes(std::string_view bytes, std::uint64_t hash = kFnv64Seed) { return fnv64(bytes, hash); }
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() override;
  // Creates the file; false when the name exists already. Any other failure
  // is the platform's error stop.
  bool createExclusive(const std::string& name);
  // Opens an existing regular file to go on writing it at its end, under the
  // lock (Busy when another run holds it), without changing a byte: the
  // caller reads it, then cuts it back (cutBack) to what it trusts. The
  // content hash covers the whole file as it is.
  FileRefusal openExisting(const std::string& name);
  // openExisting, then cut back to length bytes (the continuation of a
  // killed run; nothing else ever changes an existing file). Refuses a file
  // shorter than length as Missing, leaving it as it was.
  // A caller that has hashed those bytes already passes their hash.
  FileRefusal continueExisting(const std::string& name, std::int64_t length,
                               std::optional<std::uint64_t> prefixHash = std::nullopt);
  bool isOpen() const { return fd_ >= 0; }
  void write(std::string_view text) override;
  // Hands everything written so far to the operating system.
  void flush();
  // flush, then waits until the data is on the disk itself.
  void sync();
  // Whether everyMillis have passed since the last sync (or the opening):
  // journals sync at most that often, since one sync costs milliseconds.
  bool syncDue(std::int64_t everyMillis) const;
  // From now on the file is the user's: flushed, and kept whatever happens.
  void commit();
  bool committed() const { return committed_; }
  // Closes and removes the file if it is still provisional; else nothing.
  void discardUncommitted();
  // Bytes written so far, buffered ones included.
  std::int64_t length() const { return drained_ + static_cast<std::int64_t>(buffer_.size()); }
  // Drops everything after the first length bytes (at most length()): what
  // this run wrote after a point it has to go back to. The content hash is
  // that of the first length bytes again: kept from the last checkpoint
  // at that length, else read back from the file.
  void cutBack(std::int64_t length);
  // FNV-1a of every byte of the file so far, buffered ones included. After
  // openExisting or continueExisting without a known hash, the first call
  // reads the file once.
  std::uint64_t contentHash();
  // Remembers length() and contentHash(), so that a cutBack to this point
  // needs no reading.
  void checkpoint() { checkpoint_ = {length(), contentHash()}; }
  const std::string& name() const { return name_; }
  void close();

 private:
  void drain();
  // Takes the lock on fd_; false when another open file holds it.
  bool lock();
  void rehash(std::int64_t length);
  // The length of a checkpoint not taken: no cut back ever lands on it.
  static constexpr std::int64_t kNoCheckpoint = -1;
  // Written bytes are held back until this many have gathered.
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
  struct Checkpoint {
    std::int64_t length = kNoCheckpoint;
    std::uint64_t hash = 0;
  };
  int fd_ = -1;
  std::uint64_t hash_ = kFnv64Seed;
  bool hashKnown_ = true;  // false until hash_ is read back from the file
  Checkpoint checkpoint_;
  bool committed_ = false;
  std::int64_t lastSync_ = 0;
  std::int64_t drained_ = 0;  // bytes handed to the system, from the start of the file
  std::string name_;
  std::string buffer_;
};

// The files of a run: opened by the set-up, closed by the closing sequence or
// by the fatal error report.
struct RunFiles {
  TextReader input;   // the partition list file
  TextReader result;  // quadspan-sieve only: the scanner's result file
  OutputFile output;
};
RunFiles& runFiles();

// Reads a whole regular file of at most maxBytes into bytes.
FileRefusal readWholeFile(const std::string& name, std::size_t maxBytes, std::string& bytes);
// The FNV-1a hash of the first length bytes of a regular file, read in
// pieces (as OutputFile::contentHash has it); false when the file is shorter
// or cannot be opened.
bool hashFilePrefix(const std::string& name, std::int64_t length, std::uint64_t& hash);
// The size of a regular file, kNoSuchFile when there is none of that name.
inline constexpr std::int64_t kNoSuchFile = -1;
std::int64_t regularFileSize(const std::string& name);
// Removes a file; a file already gone is no failure.
void removeFile(const std::string& name);

// True when a regular file of that name exists and can be opened for reading.
bool canOpenForReading(const std::string& name);
// True when anything at all has that name, even if it cannot be read.
bool nameExists(const std::string& name);
// True when a and b are one file: the same name, the same existing file
// (device and inode, links followed), or one entry of one folder not
// created yet.
bool sameFile(const std::string& a, const std::string& b);
// Creates name, which must not exist yet, holding exactly bytes, synced to
// the disk: 0, or the errno of the step that failed (EEXIST: the name was
// taken). A file that could not be finished (a full disk) is removed, so that
// no empty or partial file takes the name and looks like a result.
int createWholeFile(const std::string& name, std::string_view bytes);
// Whether a file of that name could be created now: its folder exists and
// may be written (Missing, Denied otherwise), the name is not too long.
// Checked before a run computes, so that a result is never lost at its end
// for want of a place to put it; the name itself may exist.
FileRefusal creatableFile(const std::string& name);

}  // namespace equ
