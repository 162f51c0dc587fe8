// TTipList: the tips of the day, built into the program. The manager makes it through the
// core factory and fills it in its constructor (LoadTips), before init.cfg is read; after
// that it never changes, so any number of connection threads may read it without a lock.
// The two tips that link to the maker's web site take their addresses from init.cfg when a
// tip is taken.
#pragma once

#include "core/ITipList.h"
#include "foundation/TPtrArray.h"

namespace ov {

class IPageContext;

class TTipList final : public ITipList {
 public:
  // `context` gives the clock and init.cfg; null: the system clock and no web-site links.
  explicit TTipList(const IPageContext* context = nullptr) : m_context(context) {}

  // Appends the built-in tips, in their order.
  void LoadTips() override;
  // Appends a tip; a null link leaves it without one.
  void AddTip(const char* title, const char* text, const char* link);
  // The tip at a random index drawn from a generator of its own, seeded with the current
  // second of the manager's clock: the same tip within a second, and no state shared with
  // other threads.
  bool GetRandomTip(TTip& tip) const override;

  int GetCount() const { return m_tips.GetCount(); }
  // REQUIRES: 0 <= index < GetCount(). The stored tip, its web-site link not yet made.
  const TTip& GetAt(int index) const { return m_tips.GetAt(index); }

 private:
  // The link of the tips that point to the maker's web site: marks in the stored link.
  static constexpr const char* kFeedbackLink = "$feedback";
  static constexpr const char* kTutorialsLink = "$tutorials";
  TString MakeLink(const TString& stored) const;

  const IPageContext* m_context;
  TPtrArray<TTip> m_tips;
};

}  // namespace ov
