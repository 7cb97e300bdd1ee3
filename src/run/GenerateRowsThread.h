// TGenerateRowsThread: the worker of a generation run. It starts at once, runs its work
// (GenerateRows), keeps the message of an error that ends the work, and sets the
// completion event as its last act, also after an error.
//
//   TGenerateRowsThread worker([&] { GenerateRows(grs, q, p); }, completeEvent);
//   ... completeEvent.MsgWaitFor(1000) until wrSignaled ...
//   worker.WaitFor();  if (worker.Failed()) report worker.ErrorMessage();
#pragma once

#include <exception>
#include <functional>
#include <thread>

#include "rtl/Strings.h"

class TMsgEvent;

class TGenerateRowsThread {
 public:
  TGenerateRowsThread(std::function<void()> AWork, TMsgEvent& ACompleteEvent);
  // Joins the thread (it has finished or is about to once the event is set).
  ~TGenerateRowsThread();
  TGenerateRowsThread(const TGenerateRowsThread&) = delete;
  TGenerateRowsThread& operator=(const TGenerateRowsThread&) = delete;

  // Waits until the thread has returned. Failed and ErrorMessage are valid afterwards.
  void WaitFor();
  bool Failed() const { return FFailed; }
  const rtl::String& ErrorMessage() const { return FErrorMessage; }
  // The error itself, for callers that tell kinds apart (a closed pipe, say).
  std::exception_ptr Error() const { return FError; }

 private:
  void Execute();

  std::function<void()> FWork;
  TMsgEvent& FCompleteEvent;
  bool FFailed = false;
  rtl::String FErrorMessage;
  std::exception_ptr FError;
  std::thread FThread;
};
