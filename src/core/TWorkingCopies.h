// TWorkingCopies: the working copies that tests run on, kept between tests for any agent of
// their class. Every test fills its copy from its agent (CopyFrom), so which agent a copy
// served last does not matter: a few copies, warm in the cache, serve all the agents of a
// class, where a copy kept by each agent cost every agent its memory and every test a cold
// copy. Owned by the manager; thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace ov {

class TTavrixPlugin;

class TWorkingCopies {
 public:
  // Copies kept per agent class: more tests of a class at once make their copies anew.
  static constexpr size_t kKeptPerClass = 64;

  TWorkingCopies() = default;
  ~TWorkingCopies();
  TWorkingCopies(const TWorkingCopies&) = delete;
  TWorkingCopies& operator=(const TWorkingCopies&) = delete;

  // A kept copy of the agent's own class (the last one given back), else a new one made by
  // class name through the class registry. The caller fills it from the agent. Throws
  // TException when the registry makes no agent of that class.
  std::unique_ptr<TTavrixPlugin> Take(const TTavrixPlugin& agent);
  // Keeps the copy of a finished test for the next test of its class, once it has let go of
  // what it shared with its agent (DropSharedReferences).
  void Give(std::unique_ptr<TTavrixPlugin> copy);

  // Copies kept now, all classes together.
  int GetKeptCount() const;

 private:
  struct TKept {
    std::type_index type;
    std::vector<std::unique_ptr<TTavrixPlugin>> copies;
  };

  mutable std::mutex m_mutex;  // a leaf: nothing is locked while it is held
  std::vector<TKept> m_kept;   // a few agent classes: searched in order
};

}  // namespace ov
