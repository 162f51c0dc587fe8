// TNotificationInput: what TAlarmRoad::NotificationBuilder needs besides the agent and the
// template: the switches of the text and the values its caller looked up. A plain value,
// filled by one thread for one call.
#pragma once

#include <cstdint>

#include "core/TMailPart.h"
#include "core/TMailRecipient.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

struct TNotificationInput {
  // How every inserted value is made safe for the place the text goes to.
  enum class TEncoding {
    kPlain,       // as it is
    kUrl,         // percent-encoded (UrlEncodeReserved) for a URL
    kShellQuote,  // one single-quoted word of a POSIX shell command line
  };

  bool subject = false;    // a mail subject: the long values give nothing
  bool shortForm = false;  // the long values give "[removed]"
  // The distribution list shown by %L; null: none.
  const TPtrArray<TMailRecipient>* recipients = nullptr;
  TString treeNote;      // %X
  TString operatorText;  // %P
  TString customerText;  // %I
  TString networkName;   // %N
  // When given, a template holding %G becomes an HTML body that receives the chart images as
  // inline parts appended here.
  TMailPartArray* attachments = nullptr;
  TEncoding encoding = TEncoding::kPlain;
  // The caller already holds the operators lock (the on-duty text reads the operator list);
  // otherwise the builder takes it for reading itself.
  bool operatorsLockHeld = false;
};

}  // namespace ov
