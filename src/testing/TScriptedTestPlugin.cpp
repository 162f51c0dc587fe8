#include "testing/TScriptedTestPlugin.h"

#include <chrono>
#include <stdexcept>

#include "platform/Clock.h"

namespace ov {

TScriptedTestPlugin::TScriptedTestPlugin(uint32_t flags) : TTavrixPlugin(flags) {
  SetTypeName("Scripted");
  SetIcon("sym_test.gif");
  SetDescription("Scripted test agent");
}

void TScriptedTestPlugin::TGate::Close() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_closed = true;
}

void TScriptedTestPlugin::TGate::Open() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_closed = false;
  }
  m_changed.notify_all();
}

void TScriptedTestPlugin::TGate::Pass() {
  std::unique_lock<std::mutex> hold(m_mutex);
  ++m_arrivals;
  m_changed.notify_all();
  m_changed.wait(hold, [this] { return !m_closed; });
}

bool TScriptedTestPlugin::TGate::WaitForArrivals(int count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_changed.wait_for(hold, timeout, [&] { return m_arrivals >= count; });
}

void TScriptedTestPlugin::TWaits::Add(TResume resume) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_resumes.push_back(std::move(resume));
    ++m_count;
  }
  m_changed.notify_all();
}

bool TScriptedTestPlugin::TWaits::WaitForCount(int count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_changed.wait_for(hold, timeout, [&] { return m_count >= count; });
}

void TScriptedTestPlugin::TWaits::EndAll() {
  std::vector<TResume> resumes;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    resumes.swap(m_resumes);
  }
  for (const TResume& resume : resumes) resume();
}

TTavrixPlugin::TTestStep TScriptedTestPlugin::BeginTest(bool regular, const TResume& resume) {
  if (m_script.empty() || (m_script.front() != kWait && m_script.front() != kWaitEnded)) {
    return TTavrixPlugin::BeginTest(regular, resume);
  }
  const TStep step = m_script.front();
  m_script.pop_front();
  if (step == kWaitEnded || !m_waits) {
    resume();
  } else {
    m_waits->Add(resume);
  }
  return TTestStep::kWaiting;
}

TTavrixPlugin::TTestStep TScriptedTestPlugin::ContinueTest(bool regular,
                                                            const TResume& /*resume*/) {
  return Test(regular) ? TTestStep::kPassed : TTestStep::kFailed;
}

bool TScriptedTestPlugin::Test(bool regular) {
  TTavrixPlugin::Test(regular);
  if (m_gate) m_gate->Pass();
  TStep step = kPass;
  if (!m_script.empty()) {
    step = m_script.front();
    m_script.pop_front();
  }
  if (step == kThrow) throw std::runtime_error("Scripted exception");
  if (step == kStall) platform::Clock::Real().Sleep(std::chrono::hours(1));
  const bool passed = step == kPass;
  if (passed) {
    SetResultText("Scripted success");
    return true;
  }
  ++m_failures;
  const TString text = TString::Formatted("Scripted failure %d", m_failures);
  SetResultText(text);
  if (regular) AddError(text);
  return false;
}

void TScriptedTestPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* scripted = dynamic_cast<const TScriptedTestPlugin*>(&other)) {
    m_script = scripted->m_script;
    m_failures = scripted->m_failures;
    m_gate = scripted->m_gate;
    m_waits = scripted->m_waits;
  }
}

void TScriptedTestPlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyStatisticsFrom(other);
  if (const auto* scripted = dynamic_cast<const TScriptedTestPlugin*>(&other)) {
    m_script = scripted->m_script;
    m_failures = scripted->m_failures;
  }
}

void RegisterScriptedTestPlugins(TClassRegistry& registry) {
  registry.Register(TScriptedTestPlugin::ClassRecord());
  registry.Register(TScriptedLocalPlugin::ClassRecord());
}

}  // namespace ov
