// platform.hpp - the operating-system layer: console, text files, clocks and the error stop.
// Lines written end in CR LF; lines read end at LF, CR or CR LF and keep at most 255 characters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace equ {

// Longest text kept from one line of input, a file name or a message.
inline constexpr std::size_t kMaxLine = 255;
// Ctrl-Z: a file whose next unread character is this one counts as ended.
inline constexpr int kEndOfFileMark = 26;

// Text from a file or a parameter made safe to show: a control character
// becomes "?", ESC becomes "^[", so that no file can drive the terminal.
std::string printable(std::string_view text);

// Anything text is written to: the console or an output file.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(std::string_view text) = 0;
  // One write for the text and its line end, so that no flush can fall
  // between them and a killed run never leaves half a line behind.
  void line(std::string_view text = {}) {
    std::string whole;
    whole.reserve(text.size() + 2);
    whole.append(text);
    whole.append("\r\n");
    write(whole);
  }
};

// What one poll of the keyboard found.
enum class Key { None, AltR, Other };

// The text console. The real one talks to standard input and output; tests
// install a scripted one with setConsole.
class Console : public Sink {
 public:
  // Reads one line; keeps its first 255 characters and skips the rest.
  // Returns false when the input has ended before any character of a line.
  virtual bool readLine(std::string& text) = 0;
  // One look at the keyboard that never waits; consumes at most one key press.
  virtual Key pollKey() = 0;
  // Single-key mode for a run (no echo, no line editing, signals kept) and back.
  virtual void enterKeyMode() {}
  virtual void leaveKeyMode() {}
  // Progress marks: text that may wait for the next write or flushMarks, so
  // that a dot every few tests is not a system call of its own. Whatever is
  // written later still comes after them.
  virtual void writeMark(std::string_view text) { write(text); }
  virtual void flushMarks() {}
};

Console& console();
// Takes the marks the terminal console holds back, for the error stop, which
// writes without it.
std::string takeConsoleMarks();
// Installs a console for tests; nullptr brings back the terminal console.
void setConsole(Console* replacement);
// Reads a console line and discards it; an ended input counts as Enter.
void waitForEnter();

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
  static constexpr std::uint64_t kHashSeed = 14695981039346656037ull;
  // FNV-1a of bytes, going on from hash.
  static std::uint64_t hashBytes(std::string_view bytes, std::uint64_t hash = kHashSeed);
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
  std::uint64_t hash_ = kHashSeed;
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
// Whether a file of that name could be created now: its folder exists and
// may be written (Missing, Denied otherwise), the name is not too long.
// Checked before a run computes, so that a result is never lost at its end
// for want of a place to put it; the name itself may exist.
FileRefusal creatableFile(const std::string& name);
// Writes text to standard output as it is; a failed write (a full disk, a
// closed pipe) is the error stop, never a report silently lost.
void writeStandardOutput(std::string_view text);

// The platform's error stop: a line saying an unhandled error occurred, the
// message on a line of its own, exit status 217. No wait; a committed output
// file is flushed so that finished lines survive, but not closed; a
// provisional one is removed.
[[noreturn]] void errorStop(std::string_view message);
using ErrorStopHandler = void (*)(std::string_view message);
// Tests install a handler that throws; nullptr brings back the real stop.
void setErrorStopHandler(ErrorStopHandler handler);

// Message of the error stop for a failed system call, by errno.
std::string ioErrorMessage(int errnoValue);

// Runs a program's whole run and turns whatever escapes it into the error
// stop instead of an abort: "Not enough memory", "Cannot start a thread", or
// the failed operation's message. Also makes a closed console pipe an error
// stop rather than a death by SIGPIPE.
int runGuarded(int (*run)(int, const char* const*), int argc, const char* const* argv);
// The error stop's message for the exception being handled (inside a catch).
std::string messageOfCurrentException();

// Test seam for thread starts: after limitThreadStarts(k) only k more starts
// succeed and the rest fail as a system out of threads would fail them
// (std::system_error, resource_unavailable_try_again); kUnlimitedThreadStarts
// (or any negative count) lifts the limit.
inline constexpr int kUnlimitedThreadStarts = -1;
void limitThreadStarts(int count);
// Called before each thread start; throws as above once the limit is spent.
void checkThreadStart();

// Local time of day.
struct TimeOfDay {
  std::uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
};
TimeOfDay localTimeOfDay();
// Milliseconds of a clock that never goes back (not the time of day).
std::int64_t monotonicMillis();
// A value that differs between runs, for seeding the random generator.
std::uint64_t clockSeed();
// The number of CPUs this process may run on (its affinity mask), at least 1.
std::int32_t usableCpuCount();
// A length of time for people: "8.5 s", "42 s", "3.5 min", "2.75 h", "4.2 days".
std::string durationText(double seconds);

// Terminal state: restores the settings found at start; safe in a signal handler.
void restoreTerminal();

}  // namespace equ
