#include "foundation/TPropertyShape.h"

namespace ov {
namespace {

std::atomic<int> g_shapes{1};

}  // namespace

TPropertyShape::TPropertyShape(const TPropertyShape* parent, const TString& name)
    : m_parent(parent), m_name(name), m_count(parent != nullptr ? parent->m_count + 1 : 0) {}

const TPropertyShape* TPropertyShape::Root() {
  // Deliberately never destroyed: records in static objects may outlive any destructor order.
  static const TPropertyShape* const root = new TPropertyShape(nullptr, TString());
  return root;
}

const TPropertyShape* TPropertyShape::Next(const TString& name) const {
  const std::string_view text = name.Text();
  for (const auto& slot : m_fastChildren) {
    const TPropertyShape* child = slot.load(std::memory_order_acquire);
    if (child == nullptr) break;
    if (child->m_name.View() == text) return child;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& child : m_children) {
    if (child->m_name.View() == text) return child.get();
  }
  if (g_shapes.fetch_add(1, std::memory_order_relaxed) >= kMaxShapes) {
    g_shapes.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  m_children.push_back(
      std::unique_ptr<const TPropertyShape>(new TPropertyShape(this, TString(text))));
  const TPropertyShape* made = m_children.back().get();
  if (m_children.size() <= kFastChildren) {
    m_fastChildren[m_children.size() - 1].store(made, std::memory_order_release);
  }
  return made;
}

const TPropertyShape::TIndex& TPropertyShape::Index() const {
  if (const TIndex* index = m_index.load(std::memory_order_acquire)) return *index;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (const TIndex* index = m_index.load(std::memory_order_relaxed)) return *index;
  auto index = std::make_unique<TIndex>();
  std::vector<const TPropertyShape*> chain(static_cast<size_t>(m_count));
  const TPropertyShape* shape = this;
  for (int i = m_count - 1; i >= 0; --i, shape = shape->m_parent) {
    chain[static_cast<size_t>(i)] = shape;
  }
  for (int i = 0; i < m_count; ++i) {
    (*index)[chain[static_cast<size_t>(i)]->m_name.View()].push_back(i);
  }
  m_ownedIndex = std::move(index);
  m_index.store(m_ownedIndex.get(), std::memory_order_release);
  return *m_ownedIndex;
}

int TPropertyShape::FindNth(std::string_view name, int n) const {
  const TIndex& index = Index();
  const auto it = index.find(name);
  if (it == index.end() || n < 0 || static_cast<size_t>(n) >= it->second.size()) return -1;
  return it->second[static_cast<size_t>(n)];
}

}  // namespace ov
