// The manager's view of the setup guide: built with the manager; start-up lets it build its
// steps once the settings are loaded, and page rendering asks it for its page variables.
// Owned by the manager. FillTemplate is called from the web server's connection threads at
// once: the guide guards its own state.
#pragma once

#include <string_view>

namespace ov {

class THttpSession;
class TTemplateParams;

class ISetupGuide {
 public:
  virtual ~ISetupGuide() = default;

  // Builds the guide's steps and their texts.
  virtual void BuildSteps() = 0;
  // Adds the guide's variables (WIZARD_ENABLED, the loop lWizStep, wizStepInfo,
  // WIZARD_CURURL) for the session's operator to a page's variables; url is the request's
  // URL (empty without a request). A step the page completes moves the session's step on.
  virtual void FillTemplate(TTemplateParams& variables, std::string_view url,
                            THttpSession& session) = 0;
  // True when a guide has the index (the guide page then follows it); with `resetSteps` the
  // done flags of that guide and its steps are cleared first.
  virtual bool SelectGuide(int index, bool resetSteps) = 0;
};

}  // namespace ov
