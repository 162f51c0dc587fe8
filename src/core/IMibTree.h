// The manager's view of the MIB tree: an object it builds with itself and destroys at its
// shutdown. The tree fills itself from the MIB files dropped into the root folder, through an
// import thread that the manager starts when the system resumes and stops before its stop
// message (the thread logs through the manager). Owned by the manager; thread-safety is the
// implementation's.
#pragma once

#include <string_view>

#include "foundation/TString.h"

namespace ov {

class IMibTree {
 public:
  virtual ~IMibTree() = default;
  // Starts the import thread; a thread already started is left running.
  virtual void StartImportThread() = 0;
  // Asks the import thread to end and waits for it; nothing when it never started.
  virtual void StopImportThread() = 0;
  // The name and description of the node whose OID text equals `oid` exactly; false when
  // there is none or the tree's lock is not had within 9000 ms.
  virtual bool FindNode(std::string_view oid, TString& name, TString& description) = 0;
};

}  // namespace ov
