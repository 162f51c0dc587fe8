// Test helper: executors for the action thread that record every job they are handed as one
// line "run <job>" in a TCallRecorder instead of carrying it out. A job prints as
// TRecordingJobBuilder prints the call that builds it, except that a job holds plain address
// lists: addresses print joined by ", " where the builder prints its recipient records, an SMS
// prints its PIN ("pin <pin>") before its numbers, and an HTTP request its log group (0) after
// the kind. So a test can compare what a builder was asked with what the thread ran.
// Thread-safe.
#pragma once

#include <string>

#include "actions/TTavrixActionThread.h"
#include "model/TActionJob.h"
#include "testing/TCallRecorder.h"

namespace ov {

class TRecordingExecutors {
 public:
  explicit TRecordingExecutors(TCallRecorder& recorder) : m_recorder(recorder) {}

  // Registers a recording executor for every type the thread carries out.
  // REQUIRES: before the thread starts; the recorder outlives the thread.
  void RegisterAll(TTavrixActionThread& thread);
  // The job's line (without "run "); "unknown <type>" for a class this helper does not know.
  static std::string FormatJob(const TActionJob& job);

 private:
  TCallRecorder& m_recorder;
};

}  // namespace ov
