// What the TCP service agents look for in the bytes a server sends (greetings, command
// replies), apart from the sockets so that it can be tested and fuzzed on bytes alone. The
// bytes are whatever the server sent: any length, any byte values, NUL included.
// Thread-safe (pure functions).
#pragma once

#include <cstddef>
#include <string_view>

namespace ov {

// Whether a complete line (ended by LF) begins with prefix, without case: replies are read
// until one does. An empty prefix asks for any complete line.
bool HasCompleteLineStartingWith(std::string_view text, std::string_view prefix);

// FTP and SMTP greetings: the ready code 220 anywhere in what was read.
bool IsReadyGreeting(std::string_view greeting);

// NNTP greetings: the code 200 (posting allowed) anywhere in what was read.
bool IsNewsGreeting(std::string_view greeting);

// POP3: the greeting holds "+OK" as sent; a command's status line counts in any case.
bool IsPop3Greeting(std::string_view greeting);
bool IsPop3CommandOk(std::string_view reply);
// POP3 multi-line replies (LIST, RETR): the length of the reply up to and including its
// terminating line, a line of one "." after the status line (a dot-stuffed ".." line does not
// end it; CR before the LF is optional); npos while that line has not come.
size_t FindPop3MultiLineEnd(std::string_view reply);

// IMAP4: the greeting holds "* OK" in any case.
bool IsImapGreeting(std::string_view greeting);

// IMAP4: whether a line of the reply (the last one may lack its LF) begins with "<tag> OK",
// without case.
bool HasImapTaggedOk(std::string_view reply, std::string_view tag);

}  // namespace ov
