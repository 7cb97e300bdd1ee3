/*
 * Tests TLineWriter over a memory stream, a stream that records its writes, a string list, files,
 * devices, a fifo, a closed pipe and compressed files. On byte targets, each line is written as
 * UTF-8 followed by the line break, which is CR LF unless set. A BOM goes only before the first
 * line written to empty content. Bytes wait in a buffer until it fills, or until Flush, AutoFlush
 * or Close. With a temporary-file suffix or Replacing mode, the target stays as it was until Close
 * renames the temporary file over it. Abandoning, a failure, or destroying the writer without
 * Close removes the temporary file instead.
 */
#include "textio/LineWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include "TextioTestUtil.h"
#include "rtl/Streams.h"
#include "support/Decompress.h"

using namespace textio_test;
using rtl::String;

namespace {

const std::string kBOM = "\xEF\xBB\xBF";

// --- Writer over a stream ----------------------------------------------------------------

TEST(LineWriter, StreamBytesFollowBOMAndLineBreakSettings) {
  struct Case {
    const char* name;
    bool bom;
    // A null here leaves the default break, CR LF.
    const char16_t* lineBreak;  // null keeps the default
    std::vector<String> lines;
    std::string expected;
  } cases[] = {
      {"nothing written, even with BOM", true, nullptr, {}, ""},
      {"default CR LF", false, nullptr, {u"a,b", u"c"}, "a,b\r\nc\r\n"},
      {"BOM before the first line", true, nullptr, {u"x"}, kBOM + "x\r\n"},
      {"unix line ends", false, u"\n", {u"1", u"2", u"3"}, "1\n2\n3\n"},
      {"empty lines still end", false, u"\n", {u"", u""}, "\n\n"},
      {"UTF-8 of non-ASCII",
       false,
       u"\n",
       {u"\u00E9\u20AC\U0001F600"},
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"},
  };
  // The writer lives in its own scope, so its destructor has flushed before stream.Bytes() is
  // read.
  for (const Case& c : cases) {
    rtl::TMemoryStream stream;
    {
      TLineWriter writer(stream, false);
      writer.SetWriteBOM(c.bom);
      if (c.lineBreak) writer.SetLineBreak(c.lineBreak);
      for (const String& line : c.lines) writer.WriteLine(line);
      // LineIndex counts each line written, empty ones included.
      EXPECT_EQ(writer.LineIndex(), static_cast<int>(c.lines.size())) << c.name;
    }
    EXPECT_EQ(std::string(stream.Bytes()), c.expected) << c.name;
  }
}

TEST(LineWriter, LongLinesGoOutInWholeBufferWrites) {
  // 1 + 1500 * 2 bytes: the two-byte characters straddle every buffer boundary.
  const String line = u"a" + String(1500, u'\u00E9');
  std::string expectedLine = "a";
  for (int i = 0; i < 1500; ++i) expectedLine += "\xC3\xA9";
  // RecordingStream keeps the size of each write it receives, so the test can see how the buffer
  // hands out its bytes.
  RecordingStream stream;
  TLineWriter writer(stream, false);
  writer.WriteLine(line);
  writer.WriteLine(u"end");
  // The first line is 3001 bytes plus CR LF, and "end\r\n" adds 5, which makes 3008. While lines
  // are written, only whole 1024-byte blocks go out: two of them.
  EXPECT_EQ(stream.writes, (std::vector<int64_t>{1024, 1024}));  // nothing written early
  writer.Close();
  // Close sends the rest, 3008 - 2048 = 960 bytes, in one write.
  EXPECT_EQ(stream.writes, (std::vector<int64_t>{1024, 1024, 3001 + 2 + 5 - 2048}));
  EXPECT_EQ(std::string(stream.Bytes()), expectedLine + "\r\nend\r\n");
}

TEST(LineWriter, AppendToAStreamKeepsContentAndAddsNoBOM) {
  rtl::TMemoryStream stream;
  // WriteBuffer leaves the position at 5, the end of the old bytes. The appending writer adds
  // after them, and it writes no BOM because content is already there.
  stream.WriteBuffer("old\r\n", 5);
  {
    TLineWriter writer(stream, true);
    writer.SetWriteBOM(true);
    writer.WriteLine(u"new");
  }
  EXPECT_EQ(std::string(stream.Bytes()), "old\r\nnew\r\n");

  // Without Append, the constructor empties the stream before anything is written.
  TLineWriter truncating(stream, false);  // without Append the stream is emptied at once
  EXPECT_EQ(stream.Size(), 0);
  truncating.WriteLine(u"only");
  truncating.Close();
  EXPECT_EQ(std::string(stream.Bytes()), "only\r\n");
}

TEST(LineWriter, AutoFlushAndClear) {
  rtl::TMemoryStream stream;
  TLineWriter writer(stream, false);
  writer.WriteLine(u"held");
  EXPECT_EQ(stream.Size(), 0);
  // Turning AutoFlush on makes the next WriteLine flush everything, so "held" goes out together
  // with "now".
  writer.SetAutoFlush(true);
  writer.WriteLine(u"now");
  EXPECT_EQ(std::string(stream.Bytes()), "held\r\nnow\r\n");

  writer.SetAutoFlush(false);
  writer.WriteLine(u"buffered");
  // Clear also takes back "held\r\nnow\r\n", which was already flushed to the stream, not only the
  // buffered "buffered\r\n".
  writer.Clear();  // drops written and buffered bytes alike
  writer.WriteLine(u"after");
  writer.Close();
  EXPECT_EQ(std::string(stream.Bytes()), "after\r\n");
}

TEST(LineWriter, CloseFlushesButLeavesACallerStreamAttached) {
  rtl::TMemoryStream stream;
  TLineWriter writer(stream, false);
  writer.WriteLine(u"a");
  writer.Close();
  EXPECT_EQ(std::string(stream.Bytes()), "a\r\n");
  // Closing twice is allowed. On a caller's stream, a line written after Close still goes out and
  // is counted, unlike on a file target.
  writer.Close();
  writer.WriteLine(u"b");  // the stream belongs to the caller and stays the target
  writer.Close();
  EXPECT_EQ(writer.LineIndex(), 2);
  EXPECT_EQ(std::string(stream.Bytes()), "a\r\nb\r\n");
}

// --- Writer over a list --------------------------------------------------------------------

TEST(LineWriter, ListTargetTakesLinesAsTheyAre) {
  rtl::TStringList lines;
  lines.Add(u"old");
  {
    // On a list target, each line is added as an item of its own. The BOM and line-break settings
    // add nothing to it.
    TLineWriter writer(lines, true);
    writer.SetWriteBOM(true);
    writer.SetLineBreak(u"\n");
    writer.WriteLine(u"a,b");
    writer.WriteLine(u"");
    EXPECT_EQ(writer.LineIndex(), 2);
  }
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], u"old");
  EXPECT_EQ(lines[1], u"a,b");
  EXPECT_EQ(lines[2], u"");

  // Without Append, the list is emptied at once. Lines written after Close are not added, so the
  // list ends as "x" and "y".
  TLineWriter replacing(lines, false);
  EXPECT_EQ(lines.Count(), 0);
  rtl::TStringList more;
  more.Add(u"x");
  more.Add(u"y");
  replacing.WriteLines(more);
  replacing.Close();
  replacing.WriteLine(u"after close");
  EXPECT_EQ(lines.Text(), u"x\r\ny\r\n");
}

// --- Writer over a file ---------------------------------------------------------------------

class LineWriterFile : public TempDirTest {};

TEST_F(LineWriterFile, CreatesTruncatesAndAppends) {
  const auto file = Path("out.csv");
  // These old bytes must vanish, because the first writer does not append.
  WriteBytes(file, "previous content\r\n");
  {
    TLineWriter writer(PathString(file), false);
    writer.SetWriteBOM(true);
    writer.SetLineBreak(u"\n");
    writer.WriteLine(u"h1,h2");
    writer.WriteLine(u"1,2");
    writer.Close();
  }
  EXPECT_EQ(ReadBytes(file), kBOM + "h1,h2\n1,2\n");
  {
    TLineWriter writer(PathString(file), true);
    // Line-break settings belong to each writer, so this one ends its line with the default CR LF.
    writer.SetWriteBOM(true);  // appending to content: no second mark
    writer.WriteLine(u"3,4");
  }
  EXPECT_EQ(ReadBytes(file), kBOM + "h1,h2\n1,2\n3,4\r\n");
}

TEST_F(LineWriterFile, FlushPutsTheBytesIntoTheFile) {
  const auto file = Path("flushed.csv");
  TLineWriter writer(PathString(file), false);
  writer.WriteLine(u"one");
  // "one\r\n" is still in the buffer, so the file is empty until Flush.
  EXPECT_EQ(ReadBytes(file), "");
  writer.Flush();
  EXPECT_EQ(ReadBytes(file), "one\r\n");
  writer.SetAutoFlush(true);
  writer.WriteLine(u"two");
  EXPECT_EQ(ReadBytes(file), "one\r\ntwo\r\n");
}

TEST_F(LineWriterFile, WritesAfterCloseAreNotCounted) {
  const auto file = Path("closed.csv");
  TLineWriter writer(PathString(file), false);
  writer.WriteLine(u"a");
  writer.Close();
  // For a writer that opened the file itself, Close ends the target. "b" is neither written nor
  // counted.
  writer.WriteLine(u"b");
  writer.Flush();
  writer.Close();
  EXPECT_EQ(writer.LineIndex(), 1);
  EXPECT_EQ(ReadBytes(file), "a\r\n");
}

TEST_F(LineWriterFile, NoLinesLeavesAnEmptyFileEvenWithBOM) {
  const auto file = Path("empty.csv");
  TLineWriter writer(PathString(file), false);
  writer.SetWriteBOM(true);
  writer.Close();
  // The file exists from the constructor on, and a BOM alone is never written without a line.
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadBytes(file), "");
}

TEST_F(LineWriterFile, TemporaryFileReplacesTargetOnlyOnClose) {
  const auto file = Path("data.csv");
  const auto temp = Path("data.csv.tmp");
  WriteBytes(file, "old\r\n");
  WriteBytes(temp, "stale leftover");

  // The third argument is a suffix: the temporary file is the target's name plus ".tmp". Any file
  // already at that name is emptied when the writer is made.
  TLineWriter writer(PathString(file), false, u".tmp");
  EXPECT_EQ(writer.TempFileName(), PathString(temp));
  EXPECT_EQ(ReadBytes(temp), "");  // the leftover is gone
  for (int i = 0; i < 300; ++i) writer.WriteLine(u"row " + rtl::IntToStr(i));
  // 300 rows are more than the buffer holds, so bytes have reached the temporary file while the
  // target still holds its old content.
  EXPECT_EQ(ReadBytes(file), "old\r\n");  // unchanged while writing, though bytes were flushed
  writer.Close();

  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "row " + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadBytes(file), expected);
  EXPECT_FALSE(std::filesystem::exists(temp));
  // After Close has renamed the file, TempFileName is empty.
  EXPECT_EQ(writer.TempFileName(), u"");
}

TEST_F(LineWriterFile, TemporaryFileWithAppendStartsFromACopy) {
  const auto file = Path("data.csv");
  WriteBytes(file, kBOM + "old\r\n");
  {
    // With Append, the old bytes, BOM included, are copied into the temporary file first. Because
    // content is there, SetWriteBOM adds no second mark.
    TLineWriter writer(PathString(file), true, u".part");
    writer.SetWriteBOM(true);
    writer.WriteLine(u"new");
    EXPECT_EQ(ReadBytes(file), kBOM + "old\r\n");
  }
  EXPECT_EQ(ReadBytes(file), kBOM + "old\r\nnew\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("data.csv.part")));
}

TEST_F(LineWriterFile, TemporaryFileWithAppendToAMissingTarget) {
  const auto file = Path("fresh.csv");
  {
    // Appending to a target that does not exist starts from an empty temporary file.
    TLineWriter writer(PathString(file), true, u".tmp");
    writer.WriteLine(u"first");
  }
  EXPECT_EQ(ReadBytes(file), "first\r\n");
}

TEST_F(LineWriterFile, TemporaryFileThatCannotReplaceItsTargetIsReported) {
  // A folder in the target's place is refused at once: it cannot be replaced by a file.
  const auto folder = Path("folder");
  std::filesystem::create_directory(folder);
  // The constructor throws for a folder target and leaves no "folder.tmp" behind.
  EXPECT_THROW(TLineWriter(PathString(folder), false, u".tmp"), rtl::EFCreateError);
  EXPECT_FALSE(std::filesystem::exists(Path("folder.tmp")));

  // One that appears while the lines are written makes Close fail, naming the target; the
  // temporary file goes and the folder stays.
  const auto target = Path("taken");
  WriteBytes(target, "old\r\n");
  TLineWriter writer(PathString(target), false, u".tmp");
  writer.WriteLine(u"new");
  // The target is swapped for a folder that is not empty, so renaming the temporary file over it
  // must fail.
  std::filesystem::remove(target);
  std::filesystem::create_directory(target);
  WriteBytes(target / "inside", "x");
  try {
    writer.Close();
    FAIL() << "Close reported success";
  } catch (const rtl::EFileError& e) {
    // The error names the target path, not the temporary file.
    EXPECT_NE(e.Message().find(PathString(target)), String::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(Path("taken.tmp")));
  EXPECT_EQ(ReadBytes(target / "inside"), "x");
}

TEST_F(LineWriterFile, TemporaryFileKeepsTheModeAndFollowsALink) {
  const auto file = Path("data.csv");
  WriteBytes(file, "old\r\n");
  // Mode 0640 must survive the replacement. Writing through the link must replace the file it
  // points to, not the link itself.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const auto link = Path("link.csv");
  std::filesystem::create_symlink(file, link);
  {
    TLineWriter writer(PathString(link), false, u".tmp");
    writer.WriteLine(u"new");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(file), "new\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(LineWriterFile, FileThatCannotBeCreatedRaisesWithItsName) {
  const String name = PathString(Path("no such folder") / "out.csv");
  try {
    TLineWriter writer(name, false);
    FAIL() << "no error";
  } catch (const rtl::EFCreateError& e) {
    // The message is the fixed text with the quoted path, followed by the system's text for
    // ENOENT.
    EXPECT_EQ(e.Message(),
              u"Cannot create file \"" + name + u"\". " + rtl::SystemErrorText(ENOENT));
  }
}

TEST(LineWriterErrors, DiskFullSurfacesAndBytesStayBuffered) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Every write to /dev/full fails with ENOSPC, which lets the disk-full path be tested without
  // filling a real disk.
  rtl::TFileStream full(u"/dev/full", rtl::fmOpenWrite);
  TLineWriter writer(full, true);
  writer.WriteLine(u"abc");
  try {
    writer.Flush();
    FAIL() << "no error";
  } catch (const rtl::EWriteError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
    EXPECT_EQ(e.Message(), u"Cannot write to file \"/dev/full\". " + rtl::SystemErrorText(ENOSPC));
  }
  // A failed Flush keeps the bytes in the buffer, so Close tries them again and fails the same
  // way.
  EXPECT_THROW(writer.Close(), rtl::EWriteError);  // still buffered, still failing
}

TEST(LineWriterErrors, FileTargetReportsAFailedWriteOnClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Here the writer opens the file itself, so its own buffered file stream is the first place the
  // ENOSPC error can appear.
  TLineWriter writer(u"/dev/full", true);
  // Fewer bytes than the file's stream collects: the failure can only show up in Close.
  for (int i = 0; i < 5000; ++i) writer.WriteLine(u"row");
  try {
    writer.Close();
    FAIL() << "Close reported success";
  } catch (const rtl::EWriteError& e) {
    EXPECT_EQ(e.Message(), u"Cannot write to file \"/dev/full\". " + rtl::SystemErrorText(ENOSPC));
  }
}

TEST(LineWriterErrors, ClosedPipeIsABrokenPipeError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ::close(fds[0]);
  // With SIGPIPE ignored, a write to a pipe whose read end is closed fails with EPIPE instead of
  // ending the process. The writer reports that as EBrokenPipeError.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  {
    rtl::THandleStream out(fds[1], u"pipe", true);
    TLineWriter writer(out, false);  // a pipe has no size to truncate
    writer.SetAutoFlush(true);
    EXPECT_THROW(writer.WriteLine(u"lost"), rtl::EBrokenPipeError);
  }  // the destructor flushes again; SIGPIPE must still be ignored then
  // The old handler comes back only after the scope, once the writer's destructor has made its own
  // attempt to flush.
  std::signal(SIGPIPE, previous);
}

// --- Writer that replaces a file ------------------------------------------------------------

class ReplacingWriter : public TempDirTest {
 protected:
  // Lists the scratch folder, so tests can check that no temporary file is left behind.
  std::set<std::string> Entries() const { return test_support::FolderEntries(scratch_.path()); }
  static unsigned Mode(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // 07777 keeps the permission bits together with the setuid, setgid and sticky bits.
    return st.st_mode & 07777;
  }
  static std::string Rows(int n) {
    std::string rows;
    for (int i = 0; i < n; ++i) rows += "row " + std::to_string(i) + "\r\n";
    return rows;
  }
  static void WriteRows(TLineWriter& writer, int n) {
    for (int i = 0; i < n; ++i) writer.WriteLine(u"row " + rtl::IntToStr(i));
  }
};

TEST_F(ReplacingWriter, TheOldFileStaysUntilCloseAndKeepsItsMode) {
  const auto file = Path("data.csv");
  WriteBytes(file, "old\r\n");
  ::chmod(file.c_str(), 0640);
  // Replacing mode makes up its own temporary name. The checks below require it to sit next to the
  // target and differ from it.
  TLineWriter writer(PathString(file), TLineWriter::Replacing);
  const std::filesystem::path temp(rtl::StringToUtf8(writer.TempFileName()));
  EXPECT_EQ(temp.parent_path(), file.parent_path());
  EXPECT_NE(temp, file);
  // 30000 rows are far more than the buffer holds, so the temporary file has bytes before Flush.
  WriteRows(writer, 30000);  // far more than the file's stream collects
  writer.Flush();
  EXPECT_EQ(ReadBytes(file), "old\r\n");
  EXPECT_EQ(ReadBytes(temp), Rows(30000));
  writer.Close();
  EXPECT_EQ(ReadBytes(file), Rows(30000));
  EXPECT_EQ(Mode(file), 0640u);
  // After the rename, only the target is left in the folder.
  EXPECT_EQ(Entries(), (std::set<std::string>{"data.csv"}));
  EXPECT_EQ(writer.TempFileName(), u"");
  // Once the file is replaced and closed, later lines change nothing in it.
  writer.WriteLine(u"after close");
  writer.Close();
  EXPECT_EQ(ReadBytes(file), Rows(30000));
}

TEST_F(ReplacingWriter, ANewFileGetsTheModeOfAnyNewFile) {
  // With umask 027, a file created as 0666 gets 0666 & ~027 = 0640, which is what Mode must
  // report.
  const mode_t previous = ::umask(027);
  {
    TLineWriter writer(PathString(Path("new.csv")), TLineWriter::Replacing);
    writer.WriteLine(u"a");
    writer.Close();
  }
  ::umask(previous);
  EXPECT_EQ(ReadBytes(Path("new.csv")), "a\r\n");
  EXPECT_EQ(Mode(Path("new.csv")), 0640u);
}

TEST_F(ReplacingWriter, AbandoningOrNotClosingLeavesTheOldFileAndNoTemporaryFile) {
  const auto file = Path("data.csv");
  // Both paths must keep the old file and leave no temporary file: Abandon followed by Close, and
  // a destructor with no Close at all.
  for (const bool abandon : {true, false}) {
    WriteBytes(file, "precious\r\n");
    {
      TLineWriter writer(PathString(file), TLineWriter::Replacing);
      WriteRows(writer, 20000);
      if (abandon) {
        writer.Abandon();
        writer.Close();  // nothing left to close
      }
    }
    EXPECT_EQ(ReadBytes(file), "precious\r\n") << abandon;
    EXPECT_EQ(Entries(), (std::set<std::string>{"data.csv"})) << abandon;
  }
  {
    // A writer destroyed without Close on a target that does not exist creates nothing. Only
    // data.csv remains.
    TLineWriter writer(PathString(Path("never.csv")), TLineWriter::Replacing);
    writer.WriteLine(u"x");
  }
  EXPECT_EQ(Entries(), (std::set<std::string>{"data.csv"}));
}

TEST_F(ReplacingWriter, AFailedWriteOrRenameKeepsTheOldFileAndRemovesTheTemporaryOne) {
  const auto file = Path("data.csv");
  WriteBytes(file, "precious\r\n");
  {
    // A file size limit makes writes fail like a full disk does.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100000;
    // 100000 bytes is below the 208,890 bytes of Rows(20000). With SIGXFSZ ignored, the write past
    // the limit fails with an error instead of ending the process.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    TLineWriter writer(PathString(file), TLineWriter::Replacing);
    EXPECT_THROW(WriteRows(writer, 20000), rtl::EWriteError);
    // Close fails too, yet it removes the temporary file and keeps the old content.
    EXPECT_THROW(writer.Close(), rtl::EWriteError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadBytes(file), "precious\r\n");
    EXPECT_EQ(Entries(), (std::set<std::string>{"data.csv"}));
  }
  {
    // A folder that takes the file's place meanwhile cannot be renamed over.
    TLineWriter writer(PathString(file), TLineWriter::Replacing);
    writer.WriteLine(u"new");
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    WriteBytes(file / "inside", "kept");
    try {
      writer.Close();
      FAIL() << "Close reported success";
    } catch (const rtl::EFileError& e) {
      // The rename fails with EISDIR, and the message names the target file.
      EXPECT_EQ(e.Message(), u"Cannot replace file \"" + PathString(file) + u"\". " +
                                 rtl::SystemErrorText(EISDIR));
    }
    EXPECT_EQ(ReadBytes(file / "inside"), "kept");
    EXPECT_EQ(Entries(), (std::set<std::string>{"data.csv"}));
  }
}

TEST_F(ReplacingWriter, WritesThroughASymbolicLink) {
  std::filesystem::create_directory(Path("real"));
  WriteBytes(Path("real") / "data.csv", "old\r\n");
  // The link's relative target is resolved from the folder that holds the link.
  std::filesystem::create_symlink("real/data.csv", Path("link.csv"));
  TLineWriter writer(PathString(Path("link.csv")), TLineWriter::Replacing);
  writer.WriteLine(u"new");
  writer.Close();
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.csv")));
  EXPECT_EQ(ReadBytes(Path("real") / "data.csv"), "new\r\n");
  // The link is still a link. Only real/data.csv got the new bytes, and no temporary file is left
  // next to either of them.
  EXPECT_EQ(Entries(), (std::set<std::string>{"link.csv", "real"}));
}

TEST_F(ReplacingWriter, DevicesAndFifosAreWrittenInPlace) {
  {
    // /dev/null is no regular file, so no temporary file is made and the lines go straight to it.
    TLineWriter writer(u"/dev/null", TLineWriter::Replacing);
    EXPECT_EQ(writer.TempFileName(), u"");
    writer.WriteLine(u"gone");
    writer.Close();
  }
  const auto fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The thread opens the fifo for reading, so the writer's open and its writes can go ahead.
  std::thread reader([&] { received = ReadBytes(fifo); });
  {
    TLineWriter writer(PathString(fifo), TLineWriter::Replacing);
    EXPECT_EQ(writer.TempFileName(), u"");
    // More than a pipe holds, so the writer waits for the reader to be there.
    WriteRows(writer, 20000);
    writer.Close();
  }
  reader.join();
  EXPECT_EQ(received, Rows(20000));
  // The fifo is written in place and never renamed over, so it is still a fifo.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(Entries(), (std::set<std::string>{"fifo"}));
}

// --- Writer of a compressed file ------------------------------------------------------------

class CompressingWriter : public ReplacingWriter {};

TEST_F(CompressingWriter, EveryFileConstructorCompressesByTheName) {
  for (const char* ending : {".gz", ".zst"}) {
    const auto file = Path((std::string("data.csv") + ending).c_str());
    // test_support::Decompress is given the file name along with its bytes.
    const auto decoded = [&] { return test_support::Decompress(file.string(), ReadBytes(file)); };
    {
      TLineWriter writer(PathString(file), TLineWriter::Replacing);
      writer.SetWriteBOM(true);  // the mark is part of the compressed text
      WriteRows(writer, 20000);
      EXPECT_TRUE(writer.Compresses());
      writer.Close();
    }
    EXPECT_TRUE(decoded() == kBOM + Rows(20000)) << ending;
    // The rows repeat a lot, so the compressed file must be less than a quarter of the plain text.
    EXPECT_LT(ReadBytes(file).size(), Rows(20000).size() / 4) << ending;
    // Appending adds a gzip member or zstd frame: the file still decompresses whole.
    {
      TLineWriter writer(PathString(file), true);
      writer.WriteLine(u"appended");
    }
    // The appended line comes after the old text with no second BOM.
    EXPECT_TRUE(decoded() == kBOM + Rows(20000) + "appended\r\n") << ending;
    // Through a named temporary file, appending copies the old bytes first.
    {
      TLineWriter writer(PathString(file), true, u".part");
      writer.WriteLine(u"more");
    }
    EXPECT_TRUE(decoded() == kBOM + Rows(20000) + "appended\r\nmore\r\n") << ending;
    // Cleared before anything was closed: the compressed stream starts over.
    {
      TLineWriter writer(PathString(file), false);
      WriteRows(writer, 100);
      // Clear drops the 100 compressed rows as well, so the file decodes to "only\r\n" alone.
      writer.Clear();
      writer.WriteLine(u"only");
      writer.Close();
    }
    EXPECT_EQ(decoded(), "only\r\n") << ending;
    // Abandoned: the old file stays, no temporary file is left.
    {
      TLineWriter writer(PathString(file), TLineWriter::Replacing);
      WriteRows(writer, 100);
      writer.Abandon();
    }
    // After Abandon, the file still decodes to what the last closed writer left.
    EXPECT_EQ(decoded(), "only\r\n") << ending;
    EXPECT_EQ(Entries(), (std::set<std::string>{std::string("data.csv") + ending})) << ending;
    std::filesystem::remove(file);
  }
  TLineWriter plain(PathString(Path("data.csv")), TLineWriter::Replacing);
  // Without a .gz or .zst ending, the writer does not compress.
  EXPECT_FALSE(plain.Compresses());
}

}  // namespace
