/*
 * Decides which folder and file hold the settings. All functions share one process-wide
 * TAppFolderState. ReadCommandLine parses the switches once, on the first folder or file query,
 * from the arguments SetAppCommandLine or ResetAppFolderState stored, or else from
 * /proc/self/cmdline. GetAppSettingsFolder returns the program folder, a given folder, or a
 * per-user folder; it creates the per-user folder and seeds it by copying matching program files
 * without overwriting. SetAppCommandLine only takes effect if it runs before that first query.
 */
#include "settings/AppFolder.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "rtl/SysUtils.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;

// NotRead means the switches have not been parsed yet; Default means the per-user folder is used.
enum class TFolderMode { NotRead, Default, ProgramFolder, GivenFolder };

// Values after -settingsdir and -config are cut to this many UTF-16 units.
constexpr size_t kMaxArgLength = 260;

// An empty override means the real program folder or per-user base is used.
struct TAppFolderState {
  TFolderMode mode = TFolderMode::NotRead;
  String givenFolder;
  String givenFile;
  bool haveArgs = false;
  std::vector<String> args;
  String programFolderOverride;
  String configBaseOverride;
};

TAppFolderState& State() {
  static TAppFolderState state;
  return state;
}

// Arguments are NUL-separated, and the first one, the program name, is skipped:
// "qvrn\0-config\0a.ini\0" gives {"-config","a.ini"}. An unreadable file gives no arguments.
std::vector<String> ArgsFromProc() {
  std::vector<String> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  bool first = true;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (!first) args.push_back(rtl::Utf8ToString(std::string_view(all).substr(start, end - start)));
    first = false;
    start = end + 1;
  }
  return args;
}

void ReadCommandLine() {
  TAppFolderState& st = State();
  if (st.mode != TFolderMode::NotRead) return;
  // The mode leaves NotRead before parsing, so any later call returns at once.
  st.mode = TFolderMode::Default;
  const std::vector<String> args = st.haveArgs ? st.args : ArgsFromProc();
  // Later switches override earlier ones. A -settingsdir or -config with no value after it is
  // ignored.
  for (size_t i = 0; i < args.size(); ++i) {
    const String& a = args[i];
    if (a == u"-appsettingsdir") {
      st.mode = TFolderMode::ProgramFolder;
    } else if (a == u"-settingsdir" && i + 1 < args.size()) {
      st.givenFolder = args[++i].substr(0, kMaxArgLength);
      st.mode = TFolderMode::GivenFolder;
    } else if (a == u"-config" && i + 1 < args.size()) {
      st.givenFile = args[++i].substr(0, kMaxArgLength);
      // -config only moves to the program folder while no folder switch has been seen: "-config
      // a.ini -settingsdir d" ends in GivenFolder.
      if (st.mode == TFolderMode::Default && !st.givenFile.empty())
        st.mode = TFolderMode::ProgramFolder;
    }
  }
}

std::string Utf8(const String& s) { return rtl::StringToUtf8(s); }

bool IsDirectory(const String& path) {
  struct stat sb;
  return ::stat(Utf8(path).c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// The per-user base folder, created when missing (it always exists where the program
// was first written for); empty when there is none.
String UserConfigBase() {
  const TAppFolderState& st = State();
  String base = st.configBaseOverride;
  if (base.empty()) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; an unset or relative value falls back to HOME.
    if (xdg && xdg[0] == '/') {
      base = rtl::Utf8ToString(xdg);
    } else {
      const char* home = std::getenv("HOME");
      if (!home || home[0] != '/') return {};
      base = rtl::Utf8ToString(home) + u"/.config";
    }
  }
  std::error_code ec;
  fs::create_directories(fs::path(Utf8(base)), ec);
  // Errors from create_directories are ignored; whether the folder exists afterwards decides the
  // result.
  return IsDirectory(base) ? base : String();
}

// Copies one file without ever replacing an existing one; failures are ignored.
void CopyNoOverwrite(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  // O_EXCL makes the open fail if the target exists, even one created after the caller's access
  // check.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may store only part of the buffer, so the loop continues from done; a zero-byte write
    // counts as a failure so it cannot loop forever.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // close can report a write that failed late, so its error also discards the copy.
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(to.c_str());  // no half copies left behind
}

void SeedFolder(const String& userFolder, const String& filesToCopy) {
  const std::string programFolder = Utf8(ProgramFolder());
  size_t start = 0;
  // Using <= also handles the text after the last ';'. "a.ini; b*.txt" yields the masks "a.ini"
  // and "b*.txt"; an empty list yields one empty mask, which is skipped.
  while (start <= filesToCopy.size()) {
    size_t end = filesToCopy.find(u';', start);
    if (end == String::npos) end = filesToCopy.size();
    const String mask = rtl::Trim(rtl::StringView(filesToCopy).substr(start, end - start));
    start = end + 1;
    if (mask.empty()) continue;
    const std::string mask8 = Utf8(mask);
    std::error_code ec;
    // An error opening or reading the program folder silently ends the scan for this mask.
    for (fs::directory_iterator it(programFolder, ec), last; !ec && it != last; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;  // hidden files are not copied
      std::error_code sec;
      if (!it->is_regular_file(sec)) continue;
      if (::fnmatch(mask8.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
      const std::string target = Utf8(userFolder) + "/" + name;
      if (::access(target.c_str(), F_OK) == 0) continue;
      CopyNoOverwrite(it->path().string(), target);
    }
  }
}

}  // namespace

void SetAppCommandLine(int argc, const char* const* argv) {
  TAppFolderState& st = State();
  st.args.clear();
  // Starting at 1 skips argv[0], matching ArgsFromProc.
  for (int i = 1; i < argc; ++i) st.args.push_back(rtl::Utf8ToString(argv[i]));
  st.haveArgs = true;
}

void ResetAppFolderState(const std::vector<String>& AArgs, const String& AProgramFolder,
                         const String& AUserConfigBase) {
  TAppFolderState& st = State();
  // Returning to NotRead makes the next query parse AArgs again.
  st = TAppFolderState();
  st.args = AArgs;
  st.haveArgs = true;
  st.programFolderOverride = AProgramFolder;
  st.configBaseOverride = AUserConfigBase;
}

String ProgramFolder() {
  const TAppFolderState& st = State();
  if (!st.programFolderOverride.empty()) return st.programFolderOverride;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // If the executable link cannot be read, the current directory is used.
  if (ec) return u".";
  String folder = rtl::Utf8ToString(exe.parent_path().string());
  return folder.empty() ? String(u"/") : folder;
}

String GetAppSettingsFolder(const String& AAppName, const String& AFilesToCopy) {
  const String programFolder = ProgramFolder();
  ReadCommandLine();
  const TAppFolderState& st = State();
  if (st.mode == TFolderMode::ProgramFolder) return programFolder;
  if (st.mode == TFolderMode::GivenFolder) return st.givenFolder;

  const String base = UserConfigBase();
  if (base.empty() || AAppName.empty()) return programFolder;
  // This avoids a doubled separator when AAppName already starts with '/'.
  const String userFolder = AAppName[0] == u'/' ? base + AAppName : base + u"/" + AAppName;
  if (IsDirectory(userFolder)) return userFolder;
  // mkdir creates one level, since the base already exists. Any failure, including the folder
  // appearing since the check, falls back to the program folder.
  if (::mkdir(Utf8(userFolder).c_str(), 0755) != 0) return programFolder;
  // Files are seeded only into a folder this call just created, so an existing folder is never
  // refilled.
  SeedFolder(userFolder, AFilesToCopy);
  return userFolder;
}

String GetAppSettingsFile(const String& ADefaultFileName, const String& AFolder) {
  ReadCommandLine();
  const TAppFolderState& st = State();
  const String name = st.givenFile.empty() ? ADefaultFileName : st.givenFile;
  // An absolute name is used as it stands, whatever the folder.
  if (!name.empty() && name[0] == u'/') return name;
  if (!AFolder.empty()) return AFolder + u"/" + name;
  if (st.mode == TFolderMode::GivenFolder && !st.givenFolder.empty())
    return st.givenFolder + u"/" + name;
  // With no folder at all, the bare name is left relative to the current directory.
  return name;
}
