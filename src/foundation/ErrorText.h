// Texts for error codes, for log messages: the system's message for an errno value (the last
// error of the calling thread, or a given code) and the reason phrase of an HTTP status.
// Stateless and thread-safe. The "last error" forms read errno, so call them on the failing
// thread right after the failing call.
#pragma once

#include "foundation/TString.h"

namespace ov {

// The message for the calling thread's errno, line breaks replaced by blanks.
TString GetSystemErrorText();
// The message for the given errno value, line breaks replaced by blanks.
TString GetLastErrorText(int code);
// The message for the calling thread's last socket error (errno), line breaks replaced by blanks.
TString GetSocketErrorText();
// The message for the calling thread's errno with its line breaks kept.
TString GetWin32ErrorText();
// The reason phrase of an HTTP status code; "Unknown error" for codes without one.
TString GetHttpStatusText(int status);

// Replaces every carriage return and line feed by a blank.
TString ReplaceLineBreaks(TString text);

}  // namespace ov
