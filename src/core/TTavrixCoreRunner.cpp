#include "core/TTavrixCoreRunner.h"

namespace ov {

TTavrixCoreRunner::TTavrixCoreRunner(TCoreFactory& factory, IServiceStatus* service)
    : m_core(factory, service) {}

bool TTavrixCoreRunner::Start() {
  m_core.Resume();
  return true;
}

void TTavrixCoreRunner::Shutdown() { m_core.Shutdown(); }

TServiceCoreFactory MakeTavrixCoreFactory(TCoreFactory& factory) {
  return [&factory](IServiceStatus& status) {
    return std::make_unique<TTavrixCoreRunner>(factory, &status);
  };
}

}  // namespace ov
