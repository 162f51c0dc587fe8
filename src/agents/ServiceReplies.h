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

// Replies of the protocols whose lines begin with a three-digit code (SMTP, FTP, NNTP). A
// reply may span lines: a first line "220-..." opens it, and it ends on the first later line
// that begins with the same code followed by a blank or the line's end (RFC 5321 and RFC 959;
// the lines between are free text). A reply whose first line is not such an opening is that
// one line. Whether the reply's last line has come complete (ended by LF): replies are read
// until it has.
bool HasCompleteCodeReply(std::string_view text);
// Whether the reply's last line begins with code followed by a blank or the line's end. A last
// line that lacks its LF (the connection ended, or the wait did) counts as it stands; a line
// of an unfinished multi-line reply never does, nor does the code anywhere else.
bool IsCodeReply(std::string_view reply, std::string_view code);

// FTP and SMTP greetings: the ready code 220 (IsCodeReply).
bool IsReadyGreeting(std::string_view greeting);

// NNTP greetings: the code 200, posting allowed (IsCodeReply).
bool IsNewsGreeting(std::string_view greeting);

// POP3: the status stands at the start of the reply's first line (a greeting is one line, a
// multi-line reply's status line is its first): "+OK" as sent in a greeting, in any case in a
// command's reply.
bool IsPop3Greeting(std::string_view greeting);
bool IsPop3CommandOk(std::string_view reply);
// POP3 multi-line replies (LIST, RETR): the length of the reply up to and including its
// terminating line, a line of one "." after the status line (a dot-stuffed ".." line does not
// end it; CR before the LF is optional); npos while that line has not come.
size_t FindPop3MultiLineEnd(std::string_view reply);

// IMAP4: the greeting's first line begins with "* OK", in any case.
bool IsImapGreeting(std::string_view greeting);

// IMAP4: whether a line of the reply (the last one may lack its LF) begins with "<tag> OK",
// without case.
bool HasImapTaggedOk(std::string_view reply, std::string_view tag);

}  // namespace ov
