#include "rtl/FileReplace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;
using test_support::PathString;
using test_support::ReadBytes;
using test_support::WriteBytes;

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(FileReplace, RegularAndNewFilesGoThroughATemporaryFileAnythingElseInPlace) {
  test_support::ScratchDir dir;
  WriteBytes(dir / "regular.csv", "x");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("regular.csv", dir / "link");
  fs::create_symlink("missing.csv", dir / "dangling");
  fs::create_symlink("/dev/null", dir / "to-null");
  fs::create_symlink(dir / "link", dir / "link-to-link");
  const int fd = ::open((dir / "regular.csv").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct Case {
    std::string name;
    bool replaced;
  } cases[] = {
      {(dir / "regular.csv").string(), true},
      {(dir / "missing.csv").string(), true},
      {(dir / "no folder" / "x.csv").string(), true},  // creating it will say what is wrong
      {(dir / "link").string(), true},
      {(dir / "link-to-link").string(), true},
      {(dir / "dangling").string(), true},
      {(dir / "folder").string(), false},
      {(dir / "fifo").string(), false},
      {(dir / "to-null").string(), false},
      {"/dev/null", false},
      {"/dev/stdout", false},
      {"/dev/../dev/stderr", false},
      // The same regular file, reached through the process's view of its descriptors.
      {"/proc/self/fd/" + std::to_string(fd), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rtl::WritesThroughTemporaryFile(rtl::Utf8ToString(c.name)), c.replaced) << c.name;
  ::close(fd);
}

TEST(FileReplace, LinksResolveFromTheirOwnFolderAndLoopsAreErrors) {
  test_support::ScratchDir dir;
  fs::create_directories(dir / "a" / "b");
  WriteBytes(dir / "a" / "b" / "real.ini", "x");
  fs::create_symlink("b/real.ini", dir / "a" / "rel");  // relative to a/
  fs::create_symlink(dir / "a" / "rel", dir / "abs");   // absolute, to a link
  fs::create_symlink("gone/none.ini", dir / "dangling");
  EXPECT_EQ(rtl::ResolveSymbolicLinks(PathString(dir / "abs")),
            PathString(dir / "a" / "b/real.ini"));
  EXPECT_EQ(rtl::ResolveSymbolicLinks(PathString(dir / "a" / "b" / "real.ini")),
            PathString(dir / "a" / "b" / "real.ini"));
  EXPECT_EQ(rtl::ResolveSymbolicLinks(PathString(dir / "dangling")),
            PathString(dir / "gone/none.ini"));
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  EXPECT_THROW(rtl::ResolveSymbolicLinks(PathString(dir / "loop1")), rtl::EFileError);
}

TEST(FileReplace, TemporaryFilesAreNewUniqueAndBesideTheLinkTarget) {
  test_support::ScratchDir dir;
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "links");
  WriteBytes(dir / "real" / "data.csv", "old");
  WriteBytes(dir / "real" / "data.csv.tmp", "someone else's");
  fs::create_symlink("../real/data.csv", dir / "links" / "data.csv");

  rtl::TReplacementFile first(PathString(dir / "links" / "data.csv"));
  rtl::TReplacementFile second(PathString(dir / "links" / "data.csv"));
  EXPECT_EQ(first.ResolvedName(), PathString(dir / "links" / "../real/data.csv"));
  EXPECT_NE(first.TempFileName(), second.TempFileName());
  for (const rtl::TReplacementFile* f : {&first, &second}) {
    const fs::path temp(rtl::StringToUtf8(f->TempFileName()));
    EXPECT_TRUE(fs::equivalent(temp.parent_path(), dir / "real")) << temp;
    EXPECT_EQ(ReadBytes(temp), "");
  }
  EXPECT_EQ(Entries(dir / "links"), (std::set<std::string>{"data.csv"}));
  second.Abandon();
  EXPECT_EQ(second.TempFileName(), u"");
  first.Stream().WriteBuffer("new", 3);
  first.Commit();
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "data.csv"));
  EXPECT_EQ(ReadBytes(dir / "real" / "data.csv"), "new");
  EXPECT_EQ(ReadBytes(dir / "real" / "data.csv.tmp"), "someone else's");
  EXPECT_EQ(Entries(dir / "real"), (std::set<std::string>{"data.csv", "data.csv.tmp"}));
}

}  // namespace
