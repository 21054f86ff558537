// files-test.cpp - which files the programs open (regular files only, never
// waiting on a FIFO or device), provisional output files, going back in an
// output file, shown text, and the messages of the error stop for what escapes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/platform.hpp"
#include "support/fake-console.hpp"

namespace equ {
namespace {

using test::TempDir;

TEST(OpenRegularFile, OnlyRegularFilesOpenAndNothingWaits) {
  TempDir dir;
  dir.write("list.txt", "x\r\n");
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  // A socket bound to a name in the folder.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockName = dir.file("sock");
  ASSERT_LT(sockName.size(), sizeof addr.sun_path);
  sockName.copy(addr.sun_path, sockName.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  std::filesystem::create_symlink(dir.file("list.txt"), dir.file("link"));

  struct Case {
    std::string name;
    FileRefusal expected;
  };
  const Case cases[] = {
      {dir.file("list.txt"), FileRefusal::None},
      {dir.file("link"), FileRefusal::None},  // a link to a regular file is that file
      {dir.file("none.txt"), FileRefusal::Missing},
      {"", FileRefusal::Missing},
      {dir.file("folder"), FileRefusal::NotRegular},
      {dir.file("fifo"), FileRefusal::NotRegular},
      {dir.file("sock"), FileRefusal::NotRegular},
      {"/dev/zero", FileRefusal::NotRegular},
      {"/dev/null", FileRefusal::NotRegular},
      {dir.file(std::string(256 - dir.path().size(), 'a')), FileRefusal::NameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int flags : {O_RDONLY, O_WRONLY}) {
      const auto start = std::chrono::steady_clock::now();
      int fd = -1;
      EXPECT_EQ(openRegularFile(c.name, flags, fd), c.expected);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      EXPECT_EQ(fd >= 0, c.expected == FileRefusal::None);
      if (fd >= 0) ::close(fd);
    }
    TextReader reader;
    EXPECT_EQ(reader.openChecked(c.name), c.expected);
    EXPECT_EQ(reader.isOpen(), c.expected == FileRefusal::None);
  }
  ::close(sock);
}

TEST(OutputFile, ProvisionalUntilCommitted) {
  test::ConsoleScope scope;
  TempDir dir;
  {
    OutputFile out;
    ASSERT_TRUE(out.createExclusive(dir.file("refused.txt")));
    out.line("banner");
    out.discardUncommitted();
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(std::filesystem::exists(dir.file("refused.txt"))) << "a refused run leaves nothing";
  }
  {
    // A file put under the name meanwhile is someone else's and stays.
    OutputFile out;
    ASSERT_TRUE(out.createExclusive(dir.file("moved.txt")));
    std::filesystem::rename(dir.file("moved.txt"), dir.file("mine.txt"));
    dir.write("moved.txt", "other");
    out.discardUncommitted();
    EXPECT_EQ(dir.read("moved.txt"), "other");
  }
  OutputFile out;
  ASSERT_TRUE(out.createExclusive(dir.file("kept.txt")));
  out.line("banner");
  out.commit();
  EXPECT_EQ(dir.read("kept.txt"), "banner\r\n") << "committed means on the disk";
  out.discardUncommitted();
  EXPECT_TRUE(out.isOpen());
  out.close();
  EXPECT_EQ(dir.read("kept.txt"), "banner\r\n");
}

// Going back to an earlier length, whether the bytes after it are still
// buffered or on the disk already, and continuing a file another run wrote.
TEST(OutputFile, CutsBackAndContinues) {
  test::ConsoleScope scope;
  TempDir dir;
  OutputFile out;
  ASSERT_TRUE(out.createExclusive(dir.file("out.txt")));
  out.line("one");
  const std::int64_t afterOne = out.length();
  EXPECT_EQ(afterOne, 5);
  out.line("two");
  out.cutBack(afterOne);  // still in the buffer
  out.line("three");
  out.flush();
  out.line("four");
  out.cutBack(afterOne);  // "three" is on the disk already
  EXPECT_EQ(out.length(), afterOne);
  out.line("five");
  out.close();
  EXPECT_EQ(dir.read("out.txt"), "one\r\nfive\r\n");

  OutputFile again;
  EXPECT_EQ(again.continueExisting(dir.file("out.txt"), 100), FileRefusal::Missing) << "shorter than asked";
  EXPECT_EQ(again.continueExisting(dir.file("none.txt"), 0), FileRefusal::Missing);
  EXPECT_EQ(again.continueExisting("/dev/null", 0), FileRefusal::NotRegular);
  ASSERT_EQ(again.continueExisting(dir.file("out.txt"), afterOne), FileRefusal::None);
  EXPECT_TRUE(again.committed()) << "an existing file is never removed";
  again.line("six");
  again.close();
  EXPECT_EQ(dir.read("out.txt"), "one\r\nsix\r\n");
}

// One writer at a time: a file open to write refuses a second opening to
// write (Busy) without a byte changed, until the first closes; and the
// content hash always matches the bytes the file holds, after writes, a cut
// back to a checkpoint or elsewhere, and a continuation.
TEST(OutputFile, OneWriterAtATimeAndItsHashFollowsTheFile) {
  test::ConsoleScope scope;
  TempDir dir;
  const std::string name = dir.file("out.txt");
  auto fileHash = [&] { return OutputFile::hashBytes(dir.read("out.txt")); };
  OutputFile first;
  ASSERT_TRUE(first.createExclusive(name));
  first.line("one");
  first.flush();
  OutputFile second;
  EXPECT_EQ(second.continueExisting(name, 0), FileRefusal::Busy);
  EXPECT_EQ(second.openExisting(name), FileRefusal::Busy);
  EXPECT_EQ(dir.read("out.txt"), "one\r\n") << "a refused continuation cuts nothing";
  std::uint64_t hash = 0;
  ASSERT_TRUE(hashFilePrefix(name, 0, hash)) << "readers take no lock";

  EXPECT_EQ(first.contentHash(), fileHash());
  first.checkpoint();
  first.line("two");
  first.flush();
  first.line("three");
  first.cutBack(5);  // the checkpoint
  first.flush();
  EXPECT_EQ(first.contentHash(), fileHash());
  first.line("four");
  first.flush();
  first.cutBack(3);  // no checkpoint there: read back
  first.flush();
  EXPECT_EQ(first.contentHash(), fileHash());
  first.close();

  ASSERT_EQ(second.continueExisting(name, 2), FileRefusal::None);
  second.line("five");
  EXPECT_EQ(second.contentHash(), OutputFile::hashBytes("onfive\r\n"));
  OutputFile third;
  EXPECT_EQ(third.openExisting(name), FileRefusal::Busy);
  second.close();
  EXPECT_EQ(dir.read("out.txt"), "onfive\r\n");
  ASSERT_TRUE(hashFilePrefix(name, 4, hash));
  EXPECT_EQ(hash, OutputFile::hashBytes("onfi"));
  EXPECT_FALSE(hashFilePrefix(name, 100, hash)) << "shorter than asked";
}

// Where a run could put a file it will create: checked before it computes.
TEST(CreatableFile, NeedsAnExistingWritableFolder) {
  TempDir dir;
  dir.write("plain.txt", "x");
  EXPECT_EQ(creatableFile(dir.file("new.json")), FileRefusal::None);
  EXPECT_EQ(creatableFile(dir.file("plain.txt")), FileRefusal::None) << "whether the name is taken is another check";
  EXPECT_EQ(creatableFile(dir.file("nodir/new.json")), FileRefusal::Missing);
  EXPECT_EQ(creatableFile(dir.file("plain.txt/new.json")), FileRefusal::Missing);
  EXPECT_EQ(creatableFile(""), FileRefusal::Missing);
  EXPECT_EQ(creatableFile(std::string(300, 'a')), FileRefusal::NameTooLong);
}

TEST(Printable, ControlCharactersCannotReachTheTerminal) {
  EXPECT_EQ(printable("plain text 1 2 0 -1"), "plain text 1 2 0 -1");
  EXPECT_EQ(printable("\x1b]0;title\x07\x1b[2J\x1b[31mred"), "^[]0;title?^[[2J^[[31mred");
  EXPECT_EQ(printable(std::string("a\0b\tc\x7f", 6)), "a?b?c?");
  EXPECT_EQ(printable("caf\xc3\xa9"), "caf\xc3\xa9");
}

TEST(ErrorStopMessage, WhatEscapesIsNamedPlainly) {
  auto messageOf = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return messageOfCurrentException();
    }
  };
  EXPECT_EQ(messageOf(std::bad_alloc()), "Not enough memory");
  EXPECT_EQ(messageOf(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
            "Cannot start a thread");
  EXPECT_EQ(messageOf(std::system_error(std::make_error_code(std::errc::no_space_on_device))), "Disk Full");
  EXPECT_EQ(messageOf(std::runtime_error("x")), "Unexpected error");
  EXPECT_EQ(messageOf(42), "Unexpected error");
}

// The thread-start seam fails starts as the system does, then lets them go again.
TEST(UsableCpuCount, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(usableCpuCount(), CPU_COUNT(&saved));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (std::size_t c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &saved)) {
      CPU_SET(c, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usableCpuCount(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(DurationText, PicksAUnitPeopleRead) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0.04, "0.0 s"}, {8.46, "8.5 s"}, {42.4, "42 s"}, {210, "3.5 min"}, {9900, "2.75 h"}, {363000, "4.2 days"}};
  for (const auto& c : cases) EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

TEST(ThreadStarts, LimitFailsLaterStartsLikeTheSystem) {
  limitThreadStarts(1);
  EXPECT_NO_THROW(checkThreadStart());
  try {
    checkThreadStart();
    ADD_FAILURE() << "the second start must fail";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
  }
  limitThreadStarts(kUnlimitedThreadStarts);
  EXPECT_NO_THROW(checkThreadStart());
}

}  // namespace
}  // namespace equ
