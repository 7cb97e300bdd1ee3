#include "run/GenerateRun.h"

#include "progress/uMsgEvent.h"
#include "progress/uProgress.h"
#include "rtl/SysUtils.h"
#include "run/GenerateRowsThread.h"

// The writer's definition arrives with the text-file layer; until then no writer exists.
class TLineWriter {};

TGenerateRun::TGenerateRun(TQuorvane& AQuorvane, TProgress& AProgress, TMsgEvent& ACompleteEvent)
    : FQuorvane(AQuorvane), FProgress(AProgress), FCompleteEvent(ACompleteEvent) {}

TGenerateRun::~TGenerateRun() = default;

bool TGenerateRun::ModeFromPage(int APage, TGenerateMode& AMode) {
  switch (APage) {
    case pgList: AMode = gmList; return true;
    case pgFile: AMode = gmFile; return true;
    case pgSQL: AMode = gmSQL; return true;
    default: return false;
  }
}

TSQLNameQuotes TGenerateRun::NameQuotesFrom(bool AEscapeNames, int AItemIndex) {
  if (!AEscapeNames) return qNone;
  switch (AItemIndex) {
    case sqBackticks: return qBackticks;
    case sqSquareBrackets: return qSquareBrackets;
    default: return qDoubleQuotes;
  }
}

rtl::String TGenerateRun::ExpandDelimiter(const rtl::String& AText) {
  return rtl::StringReplace(AText, u"^t", u"\t", rtl::rfReplaceAll | rtl::rfIgnoreCase);
}

void TGenerateRun::Fail(TRunStatus AStatus, const rtl::String& AMessage) {
  FOutcome.Status = AStatus;
  FOutcome.Message = AMessage;
}

bool TGenerateRun::Prepare(const TGenerateInputs&, TGenerateMode) {
  Fail(TRunStatus::rsFailed, u"Generation is not available yet");
  return false;
}

void TGenerateRun::Start() {}
void TGenerateRun::Wait(const TPump&, uint32_t) {}
const TRunOutcome& TGenerateRun::Finish() { return FOutcome; }

const TRunOutcome& TGenerateRun::Execute(const TGenerateInputs& AInputs, TGenerateMode AMode,
                                         const TPump& APump, uint32_t AStepMs) {
  if (Prepare(AInputs, AMode)) {
    Start();
    Wait(APump, AStepMs);
  }
  return Finish();
}
