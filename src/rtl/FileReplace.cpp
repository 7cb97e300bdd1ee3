#include "rtl/FileReplace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "rtl/SysUtils.h"

namespace rtl {

namespace {

String Quoted(const String& name) { return u"\"" + name + u"\""; }

// Symbolic links followed at most this many times, as the system does.
constexpr int kMaxLinks = 40;

// Names whose files are made by the system (devices, process and kernel views): written
// in place whatever they look like. /dev/stdout or /proc/self/fd/1 may stand for a file
// another program opened, and renaming over it would cut that program off.
bool IsSystemName(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(path);
  if (p.is_relative()) {
    const fs::path cwd = fs::current_path(ec);
    if (ec) return false;
    p = cwd / p;
  }
  const std::string normal = p.lexically_normal().string();
  for (const char* root : {"/dev/", "/proc/", "/sys/"})
    if (normal.compare(0, std::char_traits<char>::length(root), root) == 0) return true;
  return false;
}

// The folder part of a path ("" for a bare name) and the name after it.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the system follows the link `st` in `folder`. In a sticky folder that everyone
// may write to (/tmp), it follows only a link of the user's own or of the folder's owner:
// another user may plant a link there to a file of the victim's (fs.protected_symlinks,
// on by default). The rule is kept whatever the setting: a program that follows such a
// link writes where the planter chose.
bool MayFollowLink(const std::string& folder, const struct stat& link) {
  struct stat dir {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return true;
  const bool sharedSticky = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !sharedSticky || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// Follows the links of `path`; `system` is set when the path or a link on the way is a
// system name. Returns false (errno set) for a loop (ELOOP) or a link the system would not
// follow (EACCES, as the system reports it).
bool Resolve(std::string& path, bool* system) {
  if (system) *system = IsSystemName(path);
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    if (!MayFollowLink(FolderOf(path), st)) {
      errno = EACCES;
      return false;
    }
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      if (n < 0) return true;  // gone meanwhile: take the name as it is
      if (static_cast<size_t>(n) < target.size()) {
        target.resize(static_cast<size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    path = !target.empty() && target[0] == '/' ? target : FolderOf(path) + target;
    if (system && IsSystemName(path)) *system = true;
  }
}

// Six letters and digits from the system's random source (never the generator's own
// random stream, which a seed makes repeat).
std::string RandomPart() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Practically never; the name only has to differ from the files that exist, and the
    // exclusive create checks that anyway.
    static unsigned counter = 0;
    const unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761u + ++counter;
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
  }
  std::string part;
  for (unsigned char b : bytes) part += kChars[b % (sizeof kChars - 1)];
  return part;
}

// The longest file name most file systems take, in bytes.
constexpr size_t kMaxNameBytes = 255;

// Temporary files not yet renamed or removed, for RemoveTemporaryFiles: a fixed table, as a
// signal handler may neither allocate nor lock. A slot is free (0), being filled (1) or
// holds a file (2).
struct TPendingFile {
  std::atomic<int> state{0};
  int folder = AT_FDCWD;
  char name[PATH_MAX];
};
constexpr int kPendingFiles = 16;
TPendingFile gPending[kPendingFiles];

// The slot now holding the file `name` of `folder`, or -1 when none is free (the file is
// then only not removed on a signal).
int AddPending(int folder, const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kPendingFiles; ++i) {
    int expected = 0;
    if (!gPending[i].state.compare_exchange_strong(expected, 1)) continue;
    gPending[i].folder = folder;
    name.copy(gPending[i].name, name.size());
    gPending[i].name[name.size()] = '\0';
    gPending[i].state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void DropPending(int& slot) {
  if (slot >= 0) gPending[slot].state.store(0, std::memory_order_release);
  slot = -1;
}

}  // namespace

void RemoveTemporaryFiles() noexcept {
  for (TPendingFile& file : gPending)
    if (file.state.load(std::memory_order_acquire) == 2) ::unlinkat(file.folder, file.name, 0);
}

void RemoveTemporaryFilesAndDie(int ASignal) noexcept {
  const int saved = errno;
  RemoveTemporaryFiles();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(ASignal, &dfl, nullptr);
  // Delivered as soon as the handler returns (the signal is blocked while it runs): the
  // program ends as the signal ends it, with the status its parent expects.
  ::raise(ASignal);
  errno = saved;
}

void HandleEndingSignals(void (*AHandler)(int)) noexcept {
  constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction sa {};
  sa.sa_handler = AHandler;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int signal : kEnding) sigaddset(&sa.sa_mask, signal);
  for (int signal : kEnding) {
    struct sigaction was {};
    if (::sigaction(signal, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &sa, nullptr);
  }
}

bool WritesThroughTemporaryFile(const String& fileName) {
  std::string path = StringToUtf8(fileName);
  bool system = false;
  if (!Resolve(path, &system)) return true;  // a loop of links: creating the file reports it
  if (system) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;  // missing (or unreachable: reported then)
  return S_ISREG(st.st_mode);
}

String ResolveSymbolicLinks(const String& fileName) {
  std::string path = StringToUtf8(fileName);
  if (!Resolve(path, nullptr))
    throw EFileError(u"Cannot open file " + Quoted(fileName) + u". " + SystemErrorText(errno));
  return Utf8ToString(path);
}

TReplacementFile::TReplacementFile(const String& target, int writeBufferSize, TReplaceSync sync,
                                   const String& tempName)
    : FTarget(target), FSync(sync) {
  std::string resolved = StringToUtf8(target);
  if (!Resolve(resolved, nullptr))
    throw EFCreateError(u"Cannot create file " + Quoted(target) + u". " + SystemErrorText(errno));
  FResolved = Utf8ToString(resolved);

  const std::string folder = FolderOf(resolved);
  FTargetBase = resolved.substr(folder.size());
  // The folder is opened once: the temporary file is made in it and renamed in it, so a
  // folder or link swapped meanwhile on the way to it cannot send the file elsewhere.
  FFolder = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (FFolder < 0)
    throw EFCreateError(u"Cannot create file " + Quoted(target) + u". " + SystemErrorText(errno));
  std::string base = FTargetBase;
  // Room for ".XXXXXX.tmp" in the name; a cut never splits a UTF-8 character.
  const size_t room = kMaxNameBytes - 11;
  if (base.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }

  struct stat old {};
  const bool replacing = ::fstatat(FFolder, FTargetBase.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(old.st_mode);
  FReplacesFile = replacing;
  int fd = -1;
  int tempFolder = FFolder;
  if (!tempName.empty()) {
    FTempBase = StringToUtf8(tempName);
    tempFolder = AT_FDCWD;
    ::unlink(FTempBase.c_str());  // a leftover of an earlier writer
    fd = ::open(FTempBase.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int err = errno;
      ::close(FFolder);
      throw EFCreateError(u"Cannot create file " + Quoted(tempName) + u". " + SystemErrorText(err));
    }
    FTempName = tempName;
  }
  for (int attempt = 0; fd < 0; ++attempt) {
    FTempBase = base + "." + RandomPart() + ".tmp";
    // 0666 as for any new file: the system's file creation mask and the folder's default
    // permissions apply.
    fd = ::openat(FFolder, FTempBase.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) {
      const int err = errno;
      ::close(FFolder);
      throw EFCreateError(u"Cannot create file " + Quoted(target) + u". " + SystemErrorText(err));
    }
    FTempName = Utf8ToString(folder + FTempBase);
  }
  FPending = AddPending(tempFolder, FTempBase);
  FTempFolder = tempFolder;
  if (replacing) {
    // The owner first: changing it may clear the set-id bits. Either may be refused
    // (another user's file, a file system without owners); the content is what matters, so
    // a refusal is no error. Set-user-id and set-group-id bits are never carried over: a
    // program that writes a file has not vouched for it as a privileged program.
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Keep at least the group where we may.
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      }
    }
    ::fchmod(fd, old.st_mode & 01777);
  }
  FStream = std::make_unique<THandleStream>(fd, target, true, writeBufferSize);
}

TReplacementFile::~TReplacementFile() {
  Abandon();
  if (FFolder >= 0) ::close(FFolder);
}

void TReplacementFile::Commit() {
  if (!FStream) return;
  try {
    FStream->FlushBuffer();
    // On disk before the rename: after a crash the target is the old or the new file, not
    // a new name with part of the data.
    if (FSync == TReplaceSync::OnDisk && ::fsync(FStream->Handle()) != 0 && errno != EINVAL &&
        errno != EROFS) {
      const int err = errno;
      throw EWriteError(u"Cannot write to file " + Quoted(FTarget) + u". " + SystemErrorText(err),
                        err);
    }
    FStream->Close();
  } catch (...) {
    Abandon();
    throw;
  }
  FStream.reset();
  // Renamed within the folder opened at the start; the name itself is replaced whatever it
  // has become meanwhile (a rename never follows a link).
  if (::renameat(FTempFolder, FTempBase.c_str(), FFolder, FTargetBase.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(FTempFolder, FTempBase.c_str(), 0);
    DropPending(FPending);
    FTempName.clear();
    throw EFileError(u"Cannot replace file " + Quoted(FTarget) + u". " + SystemErrorText(err));
  }
  DropPending(FPending);
  FTempName.clear();
  if (FSync != TReplaceSync::OnDisk) return;
  // The rename itself on disk too; where the folder cannot be synced the file still is.
  const int dir = ::openat(FFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void TReplacementFile::Abandon() noexcept {
  if (FStream) {
    // Closed without handing over what is still collected.
    FStream->DropCollected();
    FStream.reset();
  }
  if (!FTempName.empty()) {
    ::unlinkat(FTempFolder, FTempBase.c_str(), 0);
    DropPending(FPending);
    FTempName.clear();
  }
}

}  // namespace rtl
