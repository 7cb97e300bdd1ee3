/*
 * Runs one piece of work on its own thread, keeps any exception it throws and its text, then sets
 * the completion event; the destructor and WaitFor join that thread.
 */
#include "run/GenerateRowsThread.h"

#include <exception>

#include "progress/MsgEvent.h"
#include "rtl/SysUtils.h"

TGenerateRowsThread::TGenerateRowsThread(std::function<void()> AWork, TMsgEvent& ACompleteEvent)
    : FWork(std::move(AWork)), FCompleteEvent(ACompleteEvent) {
  // Started in the body, after every member is set, since Execute reads FWork and the error fields
  // at once.
  FThread = std::thread([this] { Execute(); });
}

TGenerateRowsThread::~TGenerateRowsThread() { WaitFor(); }

void TGenerateRowsThread::WaitFor() {
  // Checked so WaitFor may run twice, once by the caller and again by the destructor.
  if (FThread.joinable()) FThread.join();
}

void TGenerateRowsThread::Execute() {
  try {
    FWork();
  } catch (...) {
    FFailed = true;
    FError = std::current_exception();
    FErrorMessage = rtl::ErrorText(FError);
  }
  // Last act, also after an error: the waiting thread may now free everything.
  FCompleteEvent.SetEvent();
}
