// TUserPages: the data extraction interface ("extract.xsi") that scripts and status displays
// read: an agent's chart as PNG, one-line status and uptime texts, an operator's contact line,
// a directory of what the caller may query, the version and the credits. No session: the
// named operator's quick-login right and access key admit a request. Replies are raw bodies
// or bare status lines, never pages of the frame. The data operations are the module's
// (TUserModule); any number of connection threads may call at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "web/TWebModule.h"

namespace ov {

class TUserPages : public TWebModule {
 public:
  // What the named operator is to the interface.
  enum class TCaller : uint8_t { kUnknown, kLocked, kFound };

  // The chart size limits and the size drawn when none is asked for.
  static constexpr uint32_t kMinWidth = 250;
  static constexpr uint32_t kMaxWidth = 1024;
  static constexpr uint32_t kMinHeight = 100;
  static constexpr uint32_t kMaxHeight = 512;
  static constexpr int kDefaultWidth = 747;
  static constexpr int kDefaultHeight = 120;
  // Answers of "version" and "credits".
  static constexpr const char* kCreditsText =
      "<html><body>Orvanta network monitoring server<br>Data extraction interface<br>"
      "</body></html>";

  void Dispatch(THttpServer& server, std::string_view moduleWord, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override;

  // ---- Data operations (TUserModule); false answers 404 ----
  // Appends the PNG of the agent's statistics value at `index` (none when beyond its values).
  virtual bool GetAgentGraph(uint32_t agentId, uint16_t index,
                             TPtrArray<std::vector<uint8_t>>& images, TPtrArray<uint32_t>& sizes,
                             uint32_t width, uint32_t height, bool grid) = 0;
  // "name | last result"; an id that names no agent leaves `text` empty and answers true.
  virtual bool GetAgentStatusString(uint32_t agentId, TString& text) = 0;
  // "name | [*]duration in the current status" ("*": in alarm).
  virtual bool GetAgentUptimeString(uint32_t agentId, TString& text) = 0;
  // The operator's six contact texts, on duty and online, one line.
  virtual bool GetOperatorStatusList(uint32_t operatorId, TString& text) = 0;
  // The HTML directory of the agents and operators `login` may query.
  virtual bool WriteExtractionDirectoryList(const TString& login, TString& text) = 0;

 protected:
  // ---- Who asks (TUserModule) ----
  // The rights of the operator with exactly this login.
  virtual TCaller FindCaller(const TString& login, uint32_t& rights) = 0;
  // The operator's access key; every call costs one key digest, whatever the answer.
  virtual bool CheckAccessKey(const TString& login, const TString& key) = 0;
  // A restricted caller's access rules: a member of the agent's object's group; two
  // operators sharing a group.
  virtual bool MayReadAgent(const TString& login, uint32_t agentId) = 0;
  virtual bool MayReadOperator(const TString& login, uint32_t operatorId) = 0;
  // A refused request, logged with the peer's address (never the key).
  virtual void LogRefusal(const TString& login, const std::string& peer) = 0;

 private:
  struct TCall;

  void RunExtractCommand(TCall& call);
  void SendAgentGraph(TCall& call);
  void SendAgentText(TCall& call, bool uptime);
  void SendOperatorStatus(TCall& call);
  void SendDirectoryList(TCall& call);

  // 200 with the bytes; an empty extension gives "application/unknown", `contentType`
  // overrides both.
  static void SendContent(TCall& call, std::string_view extension, std::string_view data,
                          std::string_view contentType = {});
  static void SendBareStatus(TCall& call, const char* statusLine);
};

}  // namespace ov
