/*
 * Tests rtl streams. TMemoryStream is checked for reads, writes, seeks and sizes. TFileStream is
 * checked for opening modes, error messages and its collecting write buffer. THandleStream is
 * checked on pipes and standard output. CopyFrom and ReadToEnd are run on sources without a size,
 * and FileExists and DeleteFile are checked too.
 */
#include "rtl/Streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/TestFiles.h"

using namespace rtl;

namespace {

// Reads the file with the standard library, apart from the streams, to see what has actually
// reached the disk.
std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test a scratch folder. Name turns a file in it into an rtl String.
class FileStreamTest : public ::testing::Test {
 protected:
  String Name(const char* file) const { return Utf8ToString((dir_ / file).string()); }

  test_support::ScratchDir dir_;
};

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream s;
  s.WriteBuffer("hello", 5);
  EXPECT_EQ(s.Position(), 5);
  s.SetPosition(1);
  s.WriteBuffer("EL", 2);  // overwrites in place
  EXPECT_EQ(s.Bytes(), "hELlo");
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 2);  // only what is left after the position
  EXPECT_EQ(std::string(buf, 2), "lo");
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);
  // Cutting below the position moves the position to the new end.
  s.SetSize(2);  // the position moves back to the new end
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(s.Bytes(), "hE");
  // Read returns what it got, but ReadBuffer demands the full count, and nothing is left at the
  // end.
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), EFileError);
}

// After the seek to 10 and the "ab" write, the size is 12. SetSize(4) cuts this to "0123" and
// pulls the position back to 4. A second fmCreate empties the existing file.
TEST_F(FileStreamTest, CreateTruncatesAndReadWriteOpensAtStart) {
  const String name = Name("f.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("0123456789", 10);
    EXPECT_EQ(f.Size(), 10);
    f.Close();
  }
  {
    TFileStream f(name, fmOpenReadWrite | fmShareDenyWrite);
    EXPECT_EQ(f.Position(), 0);
    EXPECT_EQ(f.Seek(0, TSeekOrigin::soEnd), 10);
    f.WriteBuffer("ab", 2);
    f.SetSize(4);
    EXPECT_EQ(f.Position(), 4);
  }
  EXPECT_EQ(ReadFileBytes(dir_ / "f.bin"), "0123");
  {
    TFileStream f(name, fmCreate);
    EXPECT_EQ(f.Size(), 0);
  }
  EXPECT_EQ(ReadFileBytes(dir_ / "f.bin"), "");
}

// Messages read: Cannot open|create file "<name>". followed by the system text for the errno.
// Name("") is the folder itself, so opening it gives EISDIR.
TEST_F(FileStreamTest, OpenErrorsNameTheFileAndTheReason) {
  struct Case {
    const char* name;
    String file;
    uint16_t mode;
    int err;
  } cases[] = {
      {"missing file", Name("absent.txt"), fmOpenRead, ENOENT},
      {"folder", Name(""), fmOpenRead, EISDIR},
      {"create in a missing folder", Name("nope/x.txt"), fmCreate, ENOENT},
  };
  for (const Case& c : cases) {
    try {
      TFileStream f(c.file, c.mode);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EFileError& e) {
      const String verb = c.mode == fmCreate ? u"create" : u"open";
      EXPECT_EQ(e.Message(),
                u"Cannot " + verb + u" file \"" + c.file + u"\". " + SystemErrorText(c.err))
          << c.name;
    }
  }
}

TEST_F(FileStreamTest, CopyFromCopiesTheWholeSource) {
  TMemoryStream source;
  std::string data(200000, 'x');
  data[123456] = 'y';
  source.WriteBuffer(data.data(), data.size());
  TFileStream f(Name("copy.bin"), fmCreate);
  // A count of 0 copies the whole source, although its position is at the end after writing.
  EXPECT_EQ(f.CopyFrom(source, 0), 200000);
  f.Close();
  EXPECT_EQ(ReadFileBytes(dir_ / "copy.bin"), data);
}

// A pipe has no size, so both readers must keep going until the writer closes. The 'q' at the last
// byte shows a lost tail. ReadToEnd appends after the "kept:" already in the string.
TEST(HandleStream, WholeCopiesAndReadToEndGoOnUntilAPipeEnds) {
  std::string data(150000, 'p');
  data[149999] = 'q';
  for (bool copy : {true, false}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    test_support::SlowWriter writer(fds[1], data);
    THandleStream pipeEnd(fds[0], u"pipe", true);
    TMemoryStream into;
    std::string bytes = "kept:";
    if (copy) {
      EXPECT_EQ(into.CopyFrom(pipeEnd, 0), 150000);
      bytes += into.Bytes();
    } else {
      ReadToEnd(pipeEnd, bytes);
    }
    EXPECT_EQ(bytes, "kept:" + data) << (copy ? "CopyFrom" : "ReadToEnd");
  }
}

TEST_F(FileStreamTest, CollectedWritesReachTheFileOnFlushOrClose) {
  const auto path = dir_ / "buffered.txt";
  // The buffer holds 8 bytes. The traces below show when the collected bytes are handed to the
  // file.
  TFileStream f(Name("buffered.txt"), fmCreate, 8);
  f.WriteBuffer("abc", 3);
  f.WriteBuffer("def", 3);
  EXPECT_EQ(ReadFileBytes(path), "");  // still collected
  EXPECT_EQ(f.Position(), 6);
  f.WriteBuffer("ghi", 3);  // would overflow: the first six go out
  EXPECT_EQ(ReadFileBytes(path), "abcdef");
  f.WriteBuffer("0123456789", 10);  // larger than the buffer: straight through, in order
  EXPECT_EQ(ReadFileBytes(path), "abcdefghi0123456789");
  f.WriteBuffer("z", 1);
  f.FlushBuffer();
  EXPECT_EQ(ReadFileBytes(path), "abcdefghi0123456789z");
  f.WriteBuffer("!", 1);
  EXPECT_EQ(f.Size(), 21);  // asking for the size hands the bytes over first
  // Reading back after buffered writes sees the bytes written at the start.
  f.SetPosition(0);
  char first;
  f.ReadBuffer(&first, 1);
  EXPECT_EQ(first, 'a');
}

// Writes to /dev/full fail with ENOSPC. The failure shows at FlushBuffer, and Close throws again,
// with ENOSPC as its code, instead of reporting success.
TEST(HandleStream, CollectedBytesThatCannotBeWrittenAreReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TFileStream full(u"/dev/full", fmOpenWrite, 64);
  full.WriteBuffer("abc", 3);  // collected: no error yet
  EXPECT_THROW(full.FlushBuffer(), EWriteError);
  try {
    full.Close();
    FAIL() << "Close reported success";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
  }
}

// On a pipe the stream counts its own position and size from the bytes written. SetSize is allowed
// only when the size does not change, and any Seek throws.
TEST(HandleStream, PipeCountsItsOwnPositionAndRefusesToSeek) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  THandleStream writer(fds[1], u"pipe", true);
  THandleStream reader(fds[0], u"pipe", true);
  EXPECT_FALSE(writer.Seekable());
  EXPECT_EQ(writer.Size(), 0);
  writer.WriteBuffer("abc", 3);
  EXPECT_EQ(writer.Position(), 3);
  EXPECT_EQ(writer.Size(), 3);
  writer.SetSize(3);  // no change: allowed
  EXPECT_THROW(writer.SetSize(0), EWriteError);
  EXPECT_THROW(writer.Seek(0, TSeekOrigin::soBeginning), EFileError);
  char buf[3];
  reader.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(reader.Position(), 3);
}

// StdOutput wraps descriptor 1 without owning it, so Close and destruction leave it open.
TEST(HandleStream, StdOutputIsNotOwned) {
  auto out = THandleStream::StdOutput();
  EXPECT_EQ(out->Handle(), STDOUT_FILENO);
  EXPECT_EQ(out->Name(), u"standard output");
  out->Close();  // not owned: stays open
  out.reset();
  // F_GETFD returns -1 only for a descriptor that is not open.
  EXPECT_NE(::fcntl(STDOUT_FILENO, F_GETFD), -1);
}

// FileExists is false for a folder. DeleteFile returns false when there is nothing left to delete.
TEST(Files, ExistsAndDelete) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "quorvane_exists.txt";
  std::ofstream(path) << "x";
  const String name = Utf8ToString(path.string());
  EXPECT_TRUE(FileExists(name));
  EXPECT_FALSE(FileExists(Utf8ToString(::testing::TempDir())));  // a folder is no file
  EXPECT_TRUE(DeleteFile(name));
  EXPECT_FALSE(FileExists(name));
  EXPECT_FALSE(DeleteFile(name));
}

}  // namespace
