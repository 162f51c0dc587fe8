#include "agents/BuiltAgentClasses.h"
#include "agents/TBandwidthPlugin.h"
#include "agents/TCPULoadPlugin.h"
#include "agents/TDHCPPlugin.h"
#include "agents/TDiskSizePlugin.h"
#include "agents/TDNSPlugin.h"
#include "agents/TEventLogPlugin.h"
#include "agents/TFTPPlugin.h"
#include "agents/TFilePlugin.h"
#include "agents/THTTPPlugin.h"
#include "agents/TICAPlugin.h"
#include "agents/TIMAP4Plugin.h"
#include "agents/TLDAPPlugin.h"
#include "agents/TMailQOSPlugin.h"
#include "agents/TMemorySizePlugin.h"
#include "agents/TNNTPPlugin.h"
#include "agents/TNetworkBytesPlugin.h"
#include "agents/TODBCPlugin.h"
#include "agents/TPDHPlugin.h"
#include "agents/TPOP3Plugin.h"
#include "agents/TProcessPlugin.h"
#include "agents/TPingPlugin.h"
#include "agents/TRDPPlugin.h"
#include "agents/TSMTPPlugin.h"
#include "agents/TSNMPPlugin.h"
#include "agents/TSNMPTrapPlugin.h"
#include "agents/TSSH2Plugin.h"
#include "agents/TSSH2ScriptPlugin.h"
#include "agents/TServicePlugin.h"
#include "agents/TSwapSizePlugin.h"
#include "agents/TSyslogPlugin.h"
#include "agents/TTCPPortScanPlugin.h"
#include "agents/TTFTPPlugin.h"
#include "agents/TTavrixTestPlugin.h"
#include "agents/TTelnetPlugin.h"
#include "agents/TTempTraxPlugin.h"
#include "agents/TTextFileScanPlugin.h"
#include "core/TAgentRegistry.h"

namespace ov {

void RegisterBuiltAgentClasses(TClassRegistry& registry) {
  TPtrArray<TClassRecord*> records;
  records.Add(&TBandwidthPlugin::ClassRecord());
  records.Add(&TCPULoadPlugin::ClassRecord());
  records.Add(&TDHCPPlugin::ClassRecord());
  records.Add(&TDiskSizePlugin::ClassRecord());
  records.Add(&TDNSPlugin::ClassRecord());
  records.Add(&TEventLogPlugin::ClassRecord());
  records.Add(&TFTPPlugin::ClassRecord());
  records.Add(&TFilePlugin::ClassRecord());
  records.Add(&THTTPPlugin::ClassRecord());
  records.Add(&TICAPlugin::ClassRecord());
  records.Add(&TIMAP4Plugin::ClassRecord());
  records.Add(&TLDAPPlugin::ClassRecord());
  records.Add(&TMailQOSPlugin::ClassRecord());
  records.Add(&TMemorySizePlugin::ClassRecord());
  records.Add(&TNNTPPlugin::ClassRecord());
  records.Add(&TNetworkBytesPlugin::ClassRecord());
  records.Add(&TODBCPlugin::ClassRecord());
  records.Add(&TPDHPlugin::ClassRecord());
  records.Add(&TPOP3Plugin::ClassRecord());
  records.Add(&TProcessPlugin::ClassRecord());
  records.Add(&TPingPlugin::ClassRecord());
  records.Add(&TRDPPlugin::ClassRecord());
  records.Add(&TSMTPPlugin::ClassRecord());
  records.Add(&TSNMPPlugin::ClassRecord());
  records.Add(&TSNMPTrapPlugin::ClassRecord());
  records.Add(&TSSH2Plugin::ClassRecord());
  records.Add(&TSSH2ScriptPlugin::ClassRecord());
  records.Add(&TServicePlugin::ClassRecord());
  records.Add(&TSwapSizePlugin::ClassRecord());
  records.Add(&TSyslogPlugin::ClassRecord());
  records.Add(&TTCPPortScanPlugin::ClassRecord());
  records.Add(&TTFTPPlugin::ClassRecord());
  records.Add(&TTavrixTestPlugin::ClassRecord());
  records.Add(&TTelnetPlugin::ClassRecord());
  records.Add(&TTempTraxPlugin::ClassRecord());
  records.Add(&TTextFileScanPlugin::ClassRecord());
  TAgentRegistry::RegisterAgentClasses(registry, records);
}

}  // namespace ov
