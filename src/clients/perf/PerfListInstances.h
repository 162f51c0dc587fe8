// The instance names of one performance object of a host, as pick lists show them: parent
// instance and "/" in front where the parent object is in the block, "#n" for repeats
// counted with what the list already holds. Plain function on the caller's thread.
#pragma once

#include "core/TPerfHost.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

// Appends the names; false when the snapshot or the object cannot be had. Instances whose
// name cannot be read are left out.
bool PerfListInstances(const TString& objectName, TPtrArray<TString>& names, TPerfHost* host,
                       const TString& hostName);

// The same for the objects the pick lists offer.
bool PerfListProcesses(TPtrArray<TString>& names, TPerfHost* host, const TString& hostName);
bool PerfListLogicalDisks(TPtrArray<TString>& names, TPerfHost* host, const TString& hostName);
bool PerfListProcessors(TPtrArray<TString>& names, TPerfHost* host, const TString& hostName);
bool PerfListPagingFiles(TPtrArray<TString>& names, TPerfHost* host, const TString& hostName);
bool PerfListNetworkInterfaces(TPtrArray<TString>& names, TPerfHost* host,
                               const TString& hostName);

}  // namespace ov
