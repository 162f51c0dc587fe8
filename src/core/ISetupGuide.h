// The manager's view of the setup guide: built with the manager; start-up lets it build its
// steps once the settings are loaded. Owned by the manager.
#pragma once

namespace ov {

class ISetupGuide {
 public:
  virtual ~ISetupGuide() = default;

  // Builds the guide's steps and their texts.
  virtual void BuildSteps() = 0;
};

}  // namespace ov
