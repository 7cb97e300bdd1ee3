/*
 * Joins a session and the single table load it opens into one output. Rows pass straight to the
 * load. Commit commits the load, then the session. Rollback, or destruction, rolls back the load
 * first and then the session.
 */
#include "db/OwnSessionOutput.h"

namespace {

class TOwnSessionOutput : public TDatabaseOutput {
 public:
  TOwnSessionOutput(std::unique_ptr<TDatabaseSession> ASession, const TDatabaseRequest& ARequest)
      : FSession(std::move(ASession)) {
    FLoad = FSession->OpenTable(ARequest);  // a failure: the session rolls back as it goes
  }

  // This also runs after a successful Commit, so Rollback on both the load and the session must do
  // nothing once they are committed.
  ~TOwnSessionOutput() override { Rollback(); }

  const TRowEncoder& Encoder() const override { return FLoad->Encoder(); }
  void WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) override {
    FLoad->WriteRows(ABytes, AEnds, ACount);
  }
  void Flush() override {}

  void Commit() override {
    try {
      // If the load's commit fails, the load and the session both roll back before the error goes
      // on, so the session never commits a half-finished table.
      FLoad->Commit();
    } catch (...) {
      Rollback();
      throw;
    }
    FSession->Commit();
  }

  void Rollback() noexcept override {
    FLoad->Rollback();
    FSession->Rollback();
  }

  rtl::String TargetText() const override { return FLoad->TargetText(); }

 private:
  std::unique_ptr<TDatabaseSession> FSession;
  std::unique_ptr<TDatabaseOutput> FLoad;
};

}  // namespace

std::unique_ptr<TDatabaseOutput> OpenOwnSessionOutput(std::unique_ptr<TDatabaseSession> ASession,
                                                      const TDatabaseRequest& ARequest) {
  return std::make_unique<TOwnSessionOutput>(std::move(ASession), ARequest);
}
