// Replacing a file in one step. The new content goes to a temporary file beside the
// target, which is renamed over the target once complete: the target holds its old or
// its new content, never part of either, also when the writer fails or is killed.
// Symbolic links are written through (the link stays, the file it names is replaced) where
// the system follows them: not a link of another user in a sticky folder everyone may write
// to (/tmp), unless it belongs to the folder's owner. A replaced file keeps its permission
// bits but set-user-id and set-group-id. Devices, FIFOs, pipes and the names under
// /dev, /proc and /sys cannot be replaced so; they are written in place.
//
//   if (rtl::WritesThroughTemporaryFile(name)) {
//     rtl::TReplacementFile file(name);
//     file.Stream().WriteBuffer(bytes.data(), size);
//     file.Commit();        // or Abandon(); a destruction without Commit abandons too
//   }
#pragma once

#include <memory>
#include <string>

#include "rtl/Streams.h"
#include "rtl/Strings.h"

namespace rtl {

// True when `fileName` is to be written through a temporary file that replaces it: it
// names a regular file or nothing yet (symbolic links followed). False for a device,
// FIFO, socket or folder, and for a name under /dev/, /proc/ or /sys/ or a link through
// them (such as /dev/stdout, which may stand for a file another program opened).
bool WritesThroughTemporaryFile(const String& fileName);

// The name `fileName` stands for once its symbolic links are followed (a relative link is
// read from the link's folder). A name that is no link comes back as it is; a link to a
// missing file gives that missing name. Raises EFileError for a loop of links.
String ResolveSymbolicLinks(const String& fileName);

// Whether Commit waits until the new content is on the disk before the rename. Synced, a
// machine that crashes right after holds the old or the new file; unsynced, a crash may
// leave the new name with part of its data (a failed or killed writer never does: the
// system still writes out what it was given). Worth it for a settings file; generated
// rows are made again at will, and waiting for the disk would cost a large run a fifth of
// its time.
enum class TReplaceSync { OnDisk, SystemCache };

// Removes every temporary file of a TReplacementFile not yet committed or abandoned, in this
// process. Safe in a signal handler (it only unlinks names kept in a fixed table).
void RemoveTemporaryFiles() noexcept;
// For a signal handler of a signal that ends the program (SIGTERM, SIGHUP, a second Ctrl+C):
// removes the temporary files, then lets the signal end the program as it would without a
// handler, so the parent sees the usual status (143 for SIGTERM in a shell).
void RemoveTemporaryFilesAndDie(int ASignal) noexcept;
// Has AHandler (such as RemoveTemporaryFilesAndDie) take the signals that end a program:
// SIGINT, SIGTERM and SIGHUP, one at a time (each waits while another is handled; a system
// call a handler interrupts restarts). A signal ignored from the start (nohup, a background
// job) stays ignored.
void HandleEndingSignals(void (*AHandler)(int)) noexcept;

// The temporary file that is to replace a target.
class TReplacementFile {
 public:
  // Creates the temporary file in the folder of the target (its links followed), named
  // after it with a random ending and ".tmp", exclusively (an existing file is never
  // opened), with the target's permission bits (never set-user-id or set-group-id) and,
  // where the system allows, its owner;
  // for a new target with the mode any new file gets there. Writes collect in pieces of
  // `writeBufferSize` bytes (see THandleStream). Raises EFCreateError
  // "Cannot create file "<target>". <reason>". A caller that names the temporary file
  // itself gives `tempName`: a file of that name is removed first.
  explicit TReplacementFile(const String& target, int writeBufferSize = 0,
                            TReplaceSync sync = TReplaceSync::OnDisk, const String& tempName = {});
  // Abandons the temporary file unless Commit succeeded.
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // The temporary file's stream; its errors name the target. Valid until Commit or Abandon.
  THandleStream& Stream() { return *FStream; }
  // The target as given, and the file that is replaced (its links followed).
  const String& TargetName() const { return FTarget; }
  const String& ResolvedName() const { return FResolved; }
  // Empty once the temporary file is gone (after Commit or Abandon).
  const String& TempFileName() const { return FTempName; }
  // True when the target was a regular file when this began (a failure keeps it).
  bool ReplacesFile() const { return FReplacesFile; }

  // Writes out what the stream collected, has the system put the file on disk (when
  // synced), closes it and renames it over the target. When a step fails the temporary file is
  // removed, the target keeps its old content and EWriteError / EFileError naming the target is
  // raised. Nothing happens after Commit or Abandon.
  void Commit();
  // Closes and removes the temporary file; the target is left as it was. Never raises.
  void Abandon() noexcept;

 private:
  String FTarget;
  String FResolved;
  String FTempName;
  TReplaceSync FSync;
  std::unique_ptr<THandleStream> FStream;
  int FFolder = -1;         // the target's folder, opened once
  int FTempFolder = -1;     // the temporary file's (the target's, or the caller's)
  std::string FTargetBase;  // the target's name in FFolder
  std::string FTempBase;    // the temporary file's name in FTempFolder
  int FPending = -1;        // its entry for RemoveTemporaryFiles
  bool FReplacesFile = false;
};

}  // namespace rtl
