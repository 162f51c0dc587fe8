#include "core/TDependencyTree.h"

#include <algorithm>
#include <chrono>

#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "platform/Clock.h"

namespace ov {

namespace {

int64_t Now() {
  return std::chrono::system_clock::to_time_t(platform::Clock::Real().SystemNow());
}

}  // namespace

TDependencyTree::TDependencyTree() : TDependencyTree(Now()) {}

TDependencyTree::TDependencyTree(int64_t createdAt) : m_lastTestTime(createdAt) {}

TDependencyTree::~TDependencyTree() {
  for (const TRefPtr<TDependencyLevel>& level : m_levels) level->ClearParentLinks();
}

// ---- Settings block ----

void TDependencyTree::Load(TDataFile& file) {
  if (!file.GetSubDir()) return;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == kIdKey) {
      m_id.store(ReadLongValue(file));
      GetIdCounter().Raise(m_id.load());
    } else if (name == kTestTimeKey) {
      m_testTime.store(ReadLongValue(file));
    } else if (name == kUseTreeAlarmCountKey) {
      m_useTreeAlarmCount.store(ReadByteValue(file));
    } else if (name == kTreeAlarmCountKey) {
      m_treeAlarmCount.store(ReadLongValue(file));
    } else if (name == kIgnoreDeactivatedKey) {
      m_ignoreDeactivated.store(ReadByteValue(file));
    } else if (name == kNameKey) {
      file.GetFile()->ReadString(&m_name);
    } else if (name == kDescriptionKey) {
      file.GetFile()->ReadString(&m_description);
    } else if (name == TDependencyLevel::kBlockKey) {
      TRefPtr<TDependencyLevel> level = MakeRef<TDependencyLevel>();
      AddLevel(level.Get());
      level->Load(file);
    }
  }
  file.GetParent();
}

void TDependencyTree::Save(TDataFile& file) const {
  file.BeginEntry(kBlockKey);
  file.EndEntry(0, 0);
  file.BeginSubDir();
  WriteLongEntry(file, kIdKey, m_id.load());
  WriteLongEntry(file, kTestTimeKey, m_testTime.load());
  WriteByteEntry(file, kUseTreeAlarmCountKey, m_useTreeAlarmCount.load());
  WriteLongEntry(file, kTreeAlarmCountKey, m_treeAlarmCount.load());
  WriteByteEntry(file, kIgnoreDeactivatedKey, m_ignoreDeactivated.load());
  WriteTextEntry(file, kNameKey, m_name);
  WriteTextEntry(file, kDescriptionKey, m_description);
  for (const TRefPtr<TDependencyLevel>& level : m_levels) {
    file.BeginEntry(TDependencyLevel::kBlockKey);
    file.EndEntry(0, 0);
    file.BeginSubDir();
    level->Save(file);
    file.EndSubDir();
  }
  file.EndSubDir();
}

// ---- Levels and nodes ----

void TDependencyTree::AddLevel(TDependencyLevel* level) {
  if (level != nullptr) m_levels.Add(TRefPtr<TDependencyLevel>(level));
}

TRefPtr<TDependencyLevel> TDependencyTree::GetLevel(int index) const {
  if (index < 0 || index >= m_levels.GetCount()) return nullptr;
  return m_levels[index];
}

TRefPtr<TDependencyLevel> TDependencyTree::GetNextLevel(const TDependencyLevel* level) const {
  for (int i = 0; i < m_levels.GetCount(); ++i) {
    if (m_levels[i].Get() == level) return GetLevel(i + 1);
  }
  return nullptr;
}

void TDependencyTree::EnsureFiveLevels() {
  while (m_levels.GetCount() < kPageLevels) AddLevel(MakeRef<TDependencyLevel>().Get());
}

TRefPtr<TDependencyNode> TDependencyTree::FindNode(uint32_t nodeId, int* levelIndex) const {
  for (int i = 0; i < m_levels.GetCount(); ++i) {
    TRefPtr<TDependencyNode> node = m_levels[i]->FindNode(nodeId);
    if (node) {
      if (levelIndex != nullptr) *levelIndex = i;
      return node;
    }
  }
  if (levelIndex != nullptr) *levelIndex = -1;
  return nullptr;
}

TRefPtr<TDependencyNode> TDependencyTree::FindNodeByAgent(uint32_t agentId) const {
  for (const TRefPtr<TDependencyLevel>& level : m_levels) {
    TRefPtr<TDependencyNode> node = level->FindNodeByAgent(agentId);
    if (node) return node;
  }
  return nullptr;
}

bool TDependencyTree::ContainsAgent(uint32_t agentId) const {
  return std::any_of(m_levels.begin(), m_levels.end(),
                     [agentId](const TRefPtr<TDependencyLevel>& level) {
                       return level->ContainsAgent(agentId);
                     });
}

bool TDependencyTree::RemoveAgent(uint32_t agentId) {
  bool changed = false;
  for (const TRefPtr<TDependencyLevel>& level : m_levels) {
    if (level->RemoveAgent(agentId)) changed = true;
  }
  return changed;
}

int TDependencyTree::GetNodeCount() const {
  int count = 0;
  for (const TRefPtr<TDependencyLevel>& level : m_levels) count += level->GetNodeCount();
  return count;
}

// ---- Cursor ----

uint32_t TDependencyTree::GetCurrentAgentId(uint32_t& nodeId) const {
  nodeId = 0;
  TRefPtr<TDependencyLevel> level = GetLevel(static_cast<int>(m_cursorLevel));
  if (!level) return 0;
  TRefPtr<TDependencyNode> node = level->GetNode(static_cast<int>(m_cursorNode));
  if (!node) return 0;
  nodeId = node->GetId();
  return node->GetAgentId();
}

uint32_t TDependencyTree::GetCurrentParentAgentId(uint32_t& nodeId) const {
  nodeId = 0;
  TRefPtr<TDependencyLevel> level = GetLevel(static_cast<int>(m_cursorLevel));
  if (!level) return 0;
  TRefPtr<TDependencyNode> node = level->GetNode(static_cast<int>(m_cursorNode));
  if (!node || node->GetParentId() == 0) return 0;
  TRefPtr<TDependencyNode> parent = FindNode(node->GetParentId());
  if (!parent) return 0;
  nodeId = parent->GetId();
  return parent->GetAgentId();
}

bool TDependencyTree::NextNode() {
  TRefPtr<TDependencyLevel> level = GetLevel(static_cast<int>(m_cursorLevel));
  if (!level) {
    ResetCursor();
    return false;
  }
  if (static_cast<int64_t>(m_cursorNode) + 1 >= level->GetNodeCount()) return false;
  ++m_cursorNode;
  return true;
}

void TDependencyTree::NextLevel() {
  if (!GetLevel(static_cast<int>(m_cursorLevel))) {
    ResetCursor();
    return;
  }
  ++m_cursorLevel;
  m_cursorNode = 0;
  if (!GetLevel(static_cast<int>(m_cursorLevel))) ResetCursor();
}

void TDependencyTree::ResetCursor() {
  m_cursorLevel = 0;
  m_cursorNode = 0;
  for (const TRefPtr<TDependencyLevel>& level : m_levels) level->ClearPassed();
}

bool TDependencyTree::IsTestDue(int64_t now) const {
  const int count = GetNodeCount();
  if (count == 0) return false;
  const int64_t slot = std::max<int64_t>(1, m_testTime.load() / static_cast<uint32_t>(count));
  return now - m_lastTestTime.load() > slot;
}

}  // namespace ov
