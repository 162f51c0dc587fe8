#include "actions/TSmsExecutor.h"

#include "core/IActionContext.h"
#include "core/TProgramSettings.h"

namespace ov {

void TSmsExecutor::Execute(const TSmsJob& job) {
  const uint32_t group = job.GetLogGroupId();
  try {
    const TString text = TTavrixSMSThread::PrepareText(job.text);
    for (const TString& number : job.numbers) {
      if (number.IsEmpty()) continue;
      // A number goes into a quoted AT argument: anything but its digits would end or add to
      // the command, so it is refused before the port is touched.
      TString normalised;
      int result = -1;
      if (TTavrixSMSThread::NormaliseNumber(number, normalised)) {
        TTavrixSMSThread sms(m_context, m_timeouts);
        sms.SetPortName(m_context.GetProgramSettings().GetGsmPort());
        sms.SetText(text);
        sms.SetPhoneNumber(normalised);
        sms.SetPin(job.pin);
        result = sms.Run();
      }
      m_context.LogSystemMessage(result == 0
                                     ? TString::Formatted("SMS sent to %s", number.CStr())
                                     : TString::Formatted("Cannot send SMS to %s", number.CStr()),
                                 group);
    }
  } catch (...) {
    m_context.LogSystemMessage("Unidentified error occured when sending SMS", group);
  }
}

}  // namespace ov
