// TUnixProcessInfo: one process of a Unix host's process list as the enumeration window shows
// it (process id, parent process id, the program of its command). Made by
// TProcessPlugin::ListUnixProcesses and held by the caller's list; not changed once made, so
// it may be read from any thread.
#pragma once

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TUnixProcessInfo : public TRefCounted {
 public:
  TUnixProcessInfo(const TString& processId, const TString& parentProcessId,
                   const TString& command)
      : m_processId(processId), m_parentProcessId(parentProcessId), m_command(command) {}

  const TString& GetProcessId() const { return m_processId; }
  const TString& GetParentProcessId() const { return m_parentProcessId; }
  // The first word of the command: the program, without its arguments.
  const TString& GetCommand() const { return m_command; }

 private:
  TString m_processId;
  TString m_parentProcessId;
  TString m_command;
};

}  // namespace ov
