// The manager's view of the task manager (the task lists), built and destroyed with the
// manager, loaded and saved with the settings. Owned by the manager; the implementation
// guards itself.
#pragma once

namespace ov {

class TDataFile;

class ITaskManager {
 public:
  virtual ~ITaskManager() = default;

  // Reads the task-list block with its lists (the data file positioned on its tag).
  virtual void Load(TDataFile& file) = 0;
  // Writes it as one block; false on failure.
  virtual bool Save(TDataFile& file) = 0;
};

}  // namespace ov
