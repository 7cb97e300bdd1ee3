/*
 * Finds the folder of the built-in lists and reads each list's file on the first request for it,
 * into one process-wide store guarded by a single mutex. The folder is searched once, in
 * BuiltinListFolders' order, and then remembered, unless SetBuiltinListFolder has set it first.
 * FindBuiltinList turns the name into an index and, under the lock, fills that index's slot if it
 * is empty. A filled slot is never replaced, so the pointers it hands out stay valid after the
 * lock is released.
 */
#include "generator/BuiltinLists.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "rtl/SysUtils.h"

#ifndef QUORVANE_INSTALL_LISTS_DIR
// The last folder searched; a build can define this macro to a different path.
#define QUORVANE_INSTALL_LISTS_DIR "/usr/local/share/quorvane/lists"
#endif

namespace {

namespace fs = std::filesystem;

// Lists are read under the lock and never changed or freed afterwards, so a pointer handed
// out stays valid and its lines may be read without the lock.
struct BuiltinListStore {
  std::mutex lock;
  rtl::String folder;  // empty: not yet found
  // One slot per entry of kBuiltinListNames, at the same index; null until that list is read.
  std::array<std::unique_ptr<rtl::TStringList>, kBuiltinListNames.size()> lists;
};

BuiltinListStore& Store() {
  // A function-local static, built on the first call, which C++ makes thread-safe.
  static BuiltinListStore store;
  return store;
}

fs::path ExecutableFolder() {
  std::error_code ec;
  // Linux's link to the running executable; when it cannot be read, the path is empty and the two
  // folders beside the executable are left out.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// The folder, found under the store's lock.
const rtl::String& FolderLocked(BuiltinListStore& store) {
  // A folder already remembered is returned without checking again, including one given to
  // SetBuiltinListFolder.
  if (!store.folder.empty()) return store.folder;
  const std::vector<rtl::String> candidates = BuiltinListFolders();
  for (const rtl::String& candidate : candidates) {
    std::error_code ec;
    // An error while checking counts as "not a folder", and the search moves on to the next
    // candidate.
    if (fs::is_directory(fs::path(rtl::StringToUtf8(candidate)), ec)) {
      store.folder = candidate;
      return store.folder;
    }
  }
  rtl::String message = u"The built-in lists are missing: no folder ";
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Joins the names, e.g. candidates a, b, c give "a", "b" or "c".
    if (i) message += i + 1 == candidates.size() ? u" or " : u", ";
    message += u"\"" + candidates[i] + u"\"";
  }
  // Nothing is remembered after a failure, so the next call searches again.
  throw rtl::EFileError(message);
}

}  // namespace

int IndexOfBuiltinList(rtl::StringView AName) {
  for (size_t i = 0; i < kBuiltinListNames.size(); ++i)
    if (rtl::SameText(kBuiltinListNames[i], AName)) return static_cast<int>(i);
  return -1;
}

std::vector<rtl::String> BuiltinListFolders() {
  std::vector<rtl::String> folders;
  const fs::path exeDir = ExecutableFolder();
  if (!exeDir.empty()) {
    folders.push_back(rtl::Utf8ToString((exeDir / "share" / "quorvane" / "lists").string()));
    folders.push_back(rtl::Utf8ToString(
        (exeDir.parent_path() / "share" / "quorvane" / "lists").lexically_normal().string()));
  }
  const rtl::String installed = rtl::Utf8ToString(QUORVANE_INSTALL_LISTS_DIR);
  // The install folder is added unless it is already the last candidate.
  if (folders.empty() || folders.back() != installed) folders.push_back(installed);
  return folders;
}

rtl::String BuiltinListFolder() {
  BuiltinListStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  return FolderLocked(store);
}

void SetBuiltinListFolder(const rtl::String& AFolder) {
  BuiltinListStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  // Lists already in their slots stay; only lists read later come from AFolder.
  store.folder = AFolder;
}

const rtl::TStringList* FindBuiltinList(rtl::StringView AName) {
  const int index = IndexOfBuiltinList(AName);
  if (index < 0) return nullptr;
  BuiltinListStore& store = Store();
  std::lock_guard<std::mutex> guard(store.lock);
  auto& slot = store.lists[static_cast<size_t>(index)];
  // If LoadFromFile throws, the slot stays null and a later call tries the file again.
  if (!slot) {
    const rtl::String file = FolderLocked(store) + u"/" +
                             rtl::String(kBuiltinListNames[static_cast<size_t>(index)]) + u".txt";
    auto lines = std::make_unique<rtl::TStringList>();
    lines->LoadFromFile(file);  // raises EFileError naming the file
    slot = std::move(lines);
  }
  return slot.get();
}
