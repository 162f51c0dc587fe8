// Test helper: agent classes whose test results a test scripts. TScriptedTestPlugin is tried
// by the auto-scan (flags 0x0B); TScriptedLocalPlugin is not (0x09). Each test takes the next
// scripted result (pass when the script is empty); a failure sets the result text and, for a
// regular test, enters "Scripted failure <n>" in the error log. Test binaries register the
// classes after the agent table. One thread at a time, like every agent.
#pragma once

#include <deque>

#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"

namespace ov {

class TScriptedTestPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TScriptedTestPlugin, "TTavrixPlugin")

 public:
  TScriptedTestPlugin() : TScriptedTestPlugin(0x0B) {}

  // Appends results for the coming tests.
  void Script(std::initializer_list<bool> results) {
    m_script.insert(m_script.end(), results.begin(), results.end());
  }

  bool Test(bool regular) override;
  void CopyFrom(const TTavrixPlugin& other) override;

 protected:
  explicit TScriptedTestPlugin(uint32_t flags);

 private:
  std::deque<bool> m_script;
  int m_failures = 0;
};

class TScriptedLocalPlugin : public TScriptedTestPlugin {
  OV_DECLARE_CLASS(TScriptedLocalPlugin, "TTavrixPlugin")

 public:
  TScriptedLocalPlugin() : TScriptedTestPlugin(0x09) {}
};

// Registers both classes (after the agent table).
void RegisterScriptedTestPlugins(TClassRegistry& registry);

}  // namespace ov
