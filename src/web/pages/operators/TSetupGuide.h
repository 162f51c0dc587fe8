// TSetupGuide: the setup guide beside the pages of an operator who has it switched on: four
// guides of a few steps each, crossed out when complete, and the text of the current step.
// A step is done when its page is opened, when its condition on the model holds, or (a
// guide's last step) when it is shown. The manager owns the one guide and builds it once at
// start; completion is shared by every operator, the followed guide and step live in each
// web session. Any number of connection threads may fill pages at once: the done flags are
// atomics and the guides are not changed after the build.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/IPageContext.h"
#include "core/ISetupGuide.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TTemplateLoopRow;

// A guide (kind 0, with its title and its steps) or one step of a guide.
class TSetupGuideStep : public TRefCounted {
 public:
  static constexpr uint16_t kGuide = 0;
  static constexpr uint16_t kPage = 1;
  static constexpr uint16_t kCondition = 2;
  static constexpr uint16_t kFinal = 4;

  TSetupGuideStep(uint16_t kind, TString text, TString page = TString(), bool highlight = false)
      : m_kind(kind), m_page(std::move(page)), m_text(std::move(text)), m_highlight(highlight) {}

  // A guide: its title in the list.
  void SetTitle(const TString& title) { m_title = title; }
  const TString& GetTitle() const { return m_title; }
  uint16_t GetKind() const { return m_kind; }
  const TString& GetText() const { return m_text; }
  bool GetHighlight() const { return m_highlight; }

  // Adds a step (made by the caller: a condition step) and hands it back.
  TSetupGuideStep* AddStep(TRefPtr<TSetupGuideStep> step);
  TSetupGuideStep* AddPageStep(const TString& text, const TString& page);
  // Null when the index names no step.
  TRefPtr<TSetupGuideStep> GetSubStep(int index) const;
  int GetSubStepCount() const { return static_cast<int>(m_steps.size()); }

  // True when the model holds what the step asks for (false in a plain step, and when the
  // lock it reads under is not had in time).
  virtual bool IsConditionMet() { return false; }
  // A guide is done when all its steps are; a step when its flag is set.
  bool IsDone() const;
  void SetDone() { m_done.store(true); }
  // Marks the guide and every step done / not done.
  void MarkAllDone();
  void ResetSteps();
  // True when `url` names the step's page before any "?" (a page named only in the query
  // does not count).
  bool IsStepPage(std::string_view url) const;

 private:
  const uint16_t m_kind;
  const TString m_page;
  const TString m_text;
  const bool m_highlight;
  TString m_title;
  std::vector<TRefPtr<TSetupGuideStep>> m_steps;  // filled by the build only
  std::atomic<bool> m_done{false};
};

class TSetupGuide final : public ISetupGuide {
 public:
  explicit TSetupGuide(IPageContext& context, uint32_t lockTimeoutMs = kDefaultLockTimeoutMs)
      : m_context(context), m_lockTimeoutMs(lockTimeoutMs) {}

  // Builds the four guides; a guide whose conditions all hold already starts done.
  void BuildSteps() override;
  void FillTemplate(TTemplateParams& variables, std::string_view url,
                    THttpSession& session) override;
  bool SelectGuide(int index, bool resetSteps) override;

  // The page that chooses a guide and step. While the settings pages do not serve it, the
  // guides are listed without their link, so that no link of the panel answers 404; the
  // change that serves it switches this on where the guide is made.
  static constexpr const char* kSelectionPage = "settings.wizard.xsi";
  void SetSelectionPageServed(bool served) { m_selectionPageServed.store(served); }

  // Null when the index names no guide.
  TRefPtr<TSetupGuideStep> GetStep(int index) const;
  int GetGuideCount() const;

 private:
  static constexpr uint32_t kDefaultLockTimeoutMs = 9000;

  void FillGuideRow(TTemplateParams& variables, TTemplateLoopRow& row, int index,
                    std::string_view url, TSetupGuideStep& guide, const THttpSession& session);

  IPageContext& m_context;
  const uint32_t m_lockTimeoutMs;
  std::atomic<bool> m_selectionPageServed{false};
  mutable std::mutex m_mutex;  // guards m_guides (replaced only by BuildSteps)
  std::vector<TRefPtr<TSetupGuideStep>> m_guides;
};

}  // namespace ov
