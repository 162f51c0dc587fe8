// Test helper: a service host stand-in that records the manager's stop-pending reports
// ("service: stop pending 10000"), events ("service: event <text>") and stop requests.
// Thread-safe.
#pragma once

#include "core/IServiceStatus.h"
#include "testing/TCallRecorder.h"

namespace ov {

class TRecordingServiceStatus : public IServiceStatus {
 public:
  explicit TRecordingServiceStatus(TCallRecorder& recorder) : m_recorder(recorder) {}

  void ReportStopPending(uint32_t waitHintMs) override {
    m_recorder.Record("service: stop pending " + std::to_string(waitHintMs));
  }
  void ReportInformationEvent(const TString& text) override {
    m_recorder.Record("service: event " + text.Str());
  }
  void RequestStop() override { m_recorder.Record("service: stop requested"); }

 private:
  TCallRecorder& m_recorder;
};

}  // namespace ov
