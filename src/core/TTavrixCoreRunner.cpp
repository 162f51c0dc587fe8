#include "core/TTavrixCoreRunner.h"

namespace ov {

TTavrixCoreRunner::TTavrixCoreRunner(TCoreFactory& factory, IServiceStatus* service)
    : m_core(factory, service) {}

bool TTavrixCoreRunner::Start() { return m_core.Start(); }

void TTavrixCoreRunner::Shutdown() { m_core.Shutdown(); }

TServiceCoreFactory MakeTavrixCoreFactory(TCoreFactory& factory) {
  return [&factory](IServiceStatus& status) {
    return std::make_unique<TTavrixCoreRunner>(factory, &status);
  };
}

}  // namespace ov
