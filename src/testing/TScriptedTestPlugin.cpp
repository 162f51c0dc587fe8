#include "testing/TScriptedTestPlugin.h"

namespace ov {

TScriptedTestPlugin::TScriptedTestPlugin(uint32_t flags) : TTavrixPlugin(flags) {
  SetTypeName("Scripted");
  SetIcon("sym_test.gif");
  SetDescription("Scripted test agent");
}

bool TScriptedTestPlugin::Test(bool regular) {
  TTavrixPlugin::Test(regular);
  bool passed = true;
  if (!m_script.empty()) {
    passed = m_script.front();
    m_script.pop_front();
  }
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
  }
}

void RegisterScriptedTestPlugins(TClassRegistry& registry) {
  registry.Register(TScriptedTestPlugin::ClassRecord());
  registry.Register(TScriptedLocalPlugin::ClassRecord());
}

}  // namespace ov
