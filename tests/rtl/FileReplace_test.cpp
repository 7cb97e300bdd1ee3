/*
 * Tests rtl's replace-through-a-temporary-file writing: which names get a temporary file and which
 * are written in place, how symbolic links are resolved, and where TReplacementFile puts its
 * temporary file. A TReplacementFile is built on a target name, written through Stream(), then
 * either Commit()ed, which puts the new bytes at the resolved target, or Abandon()ed.
 * RemoveTemporaryFiles clears the temporaries still pending. Further tests cover links in shared
 * sticky folders, set-id bits, and a folder swapped while the file is being written.
 */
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
using test_support::FolderEntries;
using test_support::PathString;
using test_support::ReadBytes;
using test_support::WriteBytes;

// The expectations: regular files, names that do not exist yet (even in a missing folder), and
// links ending at a regular or missing file go through a temporary file. Folders, FIFOs, device
// files and a link to a device are written in place.
TEST(FileReplace, RegularAndNewFilesGoThroughATemporaryFileAnythingElseInPlace) {
  test_support::ScratchDir dir;
  WriteBytes(dir / "regular.csv", "x");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("regular.csv", dir / "link");
  fs::create_symlink("missing.csv", dir / "dangling");
  fs::create_symlink("/dev/null", dir / "to-null");
  fs::create_symlink(dir / "link", dir / "link-to-link");
  // Kept open through the loop so that /proc/self/fd/<fd> exists when it is checked; it names a
  // regular file, yet the case expects in-place writing.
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

// A relative link target is joined to the link's own folder, not the working folder: a/rel holds
// "b/real.ini", so it resolves to a/b/real.ini. Chains are followed, a plain file resolves to
// itself, and a dangling link resolves to the name it holds.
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
  // Each link names the other, so no chain ever ends; resolution must throw instead of looping.
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  EXPECT_THROW(rtl::ResolveSymbolicLinks(PathString(dir / "loop1")), rtl::EFileError);
}

// The temporary file is created next to the resolved target (in real/, not links/). It starts
// empty, two replacements of one target get different names, and an existing file with a likely
// temporary name is left alone.
TEST(FileReplace, TemporaryFilesAreNewUniqueAndBesideTheLinkTarget) {
  test_support::ScratchDir dir;
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "links");
  WriteBytes(dir / "real" / "data.csv", "old");
  WriteBytes(dir / "real" / "data.csv.tmp", "someone else's");
  fs::create_symlink("../real/data.csv", dir / "links" / "data.csv");

  rtl::TReplacementFile first(PathString(dir / "links" / "data.csv"));
  rtl::TReplacementFile second(PathString(dir / "links" / "data.csv"));
  // The resolved name is the link text joined to the link's folder, with "../" kept as it stands.
  EXPECT_EQ(first.ResolvedName(), PathString(dir / "links" / "../real/data.csv"));
  EXPECT_NE(first.TempFileName(), second.TempFileName());
  for (const rtl::TReplacementFile* f : {&first, &second}) {
    const fs::path temp(rtl::StringToUtf8(f->TempFileName()));
    EXPECT_TRUE(fs::equivalent(temp.parent_path(), dir / "real")) << temp;
    EXPECT_EQ(ReadBytes(temp), "");
  }
  EXPECT_EQ(FolderEntries(dir / "links"), (std::set<std::string>{"data.csv"}));
  // Abandon clears the temporary name. The final folder listing also shows that its file is gone.
  second.Abandon();
  EXPECT_EQ(second.TempFileName(), u"");
  first.Stream().WriteBuffer("new", 3);
  // Committing through a link leaves the link in place and puts the new bytes into the file it
  // points to.
  first.Commit();
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "data.csv"));
  EXPECT_EQ(ReadBytes(dir / "real" / "data.csv"), "new");
  EXPECT_EQ(ReadBytes(dir / "real" / "data.csv.tmp"), "someone else's");
  EXPECT_EQ(FolderEntries(dir / "real"), (std::set<std::string>{"data.csv", "data.csv.tmp"}));
}

}  // namespace

namespace {

// A user other than this process's, for links planted by someone else (only root can give a
// link away); 0 when there is none to use.
uid_t OtherUser() { return ::geteuid() == 0 ? 65534 : 0; }

// Runs only as root. In a world-writable sticky folder, a link is followed only when it belongs to
// the caller or to the folder's owner. Otherwise construction fails with EACCES, and nothing is
// written. In a folder without these bits, a link from any owner is followed.
TEST(FileReplace, ALinkInASharedStickyFolderIsFollowedOnlyWhenItsOwnerIsTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make links owned by another user";
  test_support::ScratchDir dir;
  // A folder like /tmp: sticky and writable by everyone; another like a home folder.
  fs::create_directory(dir / "shared");
  fs::create_directory(dir / "home");
  // 01777 is the sticky bit plus read, write and search for everyone, as on /tmp.
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  WriteBytes(dir / "victim.txt", "precious");
  struct Case {
    const char* what;
    const char* folder;
    uid_t linkOwner;
    uid_t folderOwner;
    bool followed;
  } cases[] = {
      {"another user's link in a shared sticky folder", "shared", OtherUser(), 0, false},
      {"the caller's own link there", "shared", 0, 0, true},
      {"the folder owner's link there", "shared", OtherUser(), OtherUser(), true},
      {"another user's link in a private folder", "home", OtherUser(), 0, true},
  };
  for (const Case& c : cases) {
    // Reset on every pass, because an earlier followed case overwrote the victim with "new".
    WriteBytes(dir / "victim.txt", "precious");
    const fs::path link = dir / c.folder / "out.csv";
    // Removed first, since create_symlink fails when the name already exists.
    fs::remove(link);
    fs::create_symlink(dir / "victim.txt", link);
    // lchown changes the owner of the link itself, not of the file it points to.
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0) << c.what;
    ASSERT_EQ(::chown((dir / c.folder).c_str(), c.folderOwner, c.folderOwner), 0) << c.what;
    // In a refused case the constructor throws before anything is written, so the victim keeps its
    // bytes and the link stays a link.
    if (!c.followed) {
      try {
        rtl::TReplacementFile file(PathString(link));
        ADD_FAILURE() << c.what << ": followed";
      } catch (const rtl::EFCreateError& e) {
        EXPECT_EQ(e.Message(), u"Cannot create file \"" + PathString(link) + u"\". " +
                                   rtl::SystemErrorText(EACCES))
            << c.what;
      }
      EXPECT_EQ(ReadBytes(dir / "victim.txt"), "precious") << c.what;
      EXPECT_TRUE(fs::is_symlink(link)) << c.what;
      continue;
    }
    rtl::TReplacementFile file(PathString(link));
    file.Stream().WriteBuffer("new", 3);
    file.Commit();
    EXPECT_EQ(ReadBytes(dir / "victim.txt"), "new") << c.what;
    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
  }
}

// Permission bits are copied to the new file, but set-user-id and set-group-id (06000) are not:
// 06755 becomes 06755 & ~06000 = 0755.
TEST(FileReplace, AReplacedFileKeepsItsPermissionsButNeverItsSetIdBits) {
  test_support::ScratchDir dir;
  const fs::path target = dir / "tool";
  WriteBytes(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 06755), 0);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  rtl::TReplacementFile file(PathString(target));
  file.Stream().WriteBuffer("new", 3);
  file.Commit();
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(after.st_mode & 07777, (before.st_mode & 07777) & ~06000u);
  EXPECT_EQ(after.st_mode & 07777, 0755u);
}

TEST(FileReplace, TheRenameHappensInTheFolderTheTemporaryFileWasMadeIn) {
  // The folder on the way to the target is swapped while the file is written: the new file
  // still lands beside its temporary file, never in the folder put in its place.
  test_support::ScratchDir dir;
  fs::create_directory(dir / "out");
  rtl::TReplacementFile file(PathString(dir / "out" / "rows.csv"));
  file.Stream().WriteBuffer("rows", 4);
  // After this swap, looking up dir/out at commit time would reach elsewhere/. The test expects
  // the file in moved/, the folder that now holds the temporary file.
  fs::rename(dir / "out", dir / "moved");
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "out");
  file.Commit();
  EXPECT_EQ(ReadBytes(dir / "moved" / "rows.csv"), "rows");
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "rows.csv"));
  // Only rows.csv remains, so the temporary file was consumed by the commit.
  EXPECT_EQ(FolderEntries(dir / "moved"), (std::set<std::string>{"rows.csv"}));
}

TEST(FileReplace, RemoveTemporaryFilesTakesOnlyTheFilesStillPending) {
  test_support::ScratchDir dir;
  WriteBytes(dir / "a.csv", "old a");
  {
    // Committed in its own scope, so it is no longer pending, and RemoveTemporaryFiles must leave
    // b.csv alone.
    rtl::TReplacementFile done(PathString(dir / "b.csv"));
    done.Stream().WriteBuffer("b", 1);
    done.Commit();
  }
  rtl::TReplacementFile pending(PathString(dir / "a.csv"));
  pending.Stream().WriteBuffer("new a", 5);
  // Pushes "new a" into the temporary file, so the file that gets removed holds real content.
  pending.Stream().FlushBuffer();
  const fs::path temp(rtl::StringToUtf8(pending.TempFileName()));
  ASSERT_TRUE(fs::exists(temp));
  rtl::RemoveTemporaryFiles();
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(FolderEntries(dir.path()), (std::set<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(ReadBytes(dir / "a.csv"), "old a");
  EXPECT_EQ(ReadBytes(dir / "b.csv"), "b");
  // The writer then finds its file gone: the target keeps its old content.
  EXPECT_THROW(pending.Commit(), rtl::EFileError);
  // A Commit that fails because its temporary file is gone leaves the target's old bytes as they
  // were.
  EXPECT_EQ(ReadBytes(dir / "a.csv"), "old a");
}

}  // namespace
