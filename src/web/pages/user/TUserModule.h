// TUserModule: the data extraction interface's operations over the manager's model, reached
// through the page context. The manager makes it in its constructor and deletes it after the
// web server has stopped; the server only borrows it. Every operation takes the list locks it
// reads (readers, the module's time-out, 9000 ms unless a test says otherwise) and keeps no
// state between calls, so any number of threads may call it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/IPageContext.h"
#include "core/IUserModule.h"
#include "web/TOperatorLoginCheck.h"
#include "web/pages/user/TUserPages.h"

namespace ov {

class TUserModule final : public TUserPages, public IUserModule {
 public:
  // `keyCheck`: the operator module's quick-login key check (may be given later: the manager
  // makes this module first).
  explicit TUserModule(IPageContext& context, TOperatorLoginCheck* keyCheck = nullptr,
                       uint32_t lockTimeoutMs = kDefaultLockTimeoutMs)
      : m_context(context), m_keyCheck(keyCheck), m_lockTimeoutMs(lockTimeoutMs) {}

  void SetKeyCheck(TOperatorLoginCheck* keyCheck) { m_keyCheck.store(keyCheck); }

  // The chart is drawn under the lock of the object the agent holds: the object list is
  // released first, and the agent keeps its object alive meanwhile.
  bool GetAgentGraph(uint32_t agentId, uint16_t index, TPtrArray<std::vector<uint8_t>>& images,
                     TPtrArray<uint32_t>& sizes, uint32_t width, uint32_t height,
                     bool grid) override;
  bool GetAgentStatusString(uint32_t agentId, TString& text) override;
  bool GetAgentUptimeString(uint32_t agentId, TString& text) override;
  // The operators and scheduler locks through one guard, in the one lock order.
  bool GetOperatorStatusList(uint32_t operatorId, TString& text) override;
  bool WriteExtractionDirectoryList(const TString& login, TString& text) override;

 protected:
  TCaller FindCaller(const TString& login, uint32_t& rights) override;
  bool CheckAccessKey(const TString& login, const TString& key) override;
  bool MayReadAgent(const TString& login, uint32_t agentId) override;
  bool MayReadOperator(const TString& login, uint32_t operatorId) override;
  void LogRefusal(const TString& login, const std::string& peer) override;

 private:
  static constexpr uint32_t kDefaultLockTimeoutMs = 9000;

  // "name | " and what `describe` makes of the agent, read under its own lock.
  template <typename Describe>
  bool DescribeAgent(uint32_t agentId, TString& text, Describe describe);

  IPageContext& m_context;
  std::atomic<TOperatorLoginCheck*> m_keyCheck;
  const uint32_t m_lockTimeoutMs;
};

}  // namespace ov
