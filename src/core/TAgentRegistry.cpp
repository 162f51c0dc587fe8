#include "core/TAgentRegistry.h"

#include <cstring>
#include <memory>

#include "core/TTavrixPlugin.h"

namespace ov {

const TAgentRegistry::TKind TAgentRegistry::kKinds[kKindCount] = {
    {"TBandwidthPlugin", 0x0A},   {"TCPULoadPlugin", 0x09},     {"TDHCPPlugin", 0x08},
    {"TDiskSizePlugin", 0x09},    {"TDNSPlugin", 0x0B},         {"TEventLogPlugin", 0x09},
    {"THTTPPlugin", 0x0B},        {"TFilePlugin", 0x09},        {"TFTPPlugin", 0x0B},
    {"TICAPlugin", 0x0B},         {"TIMAP4Plugin", 0x0B},       {"TTavrixTestPlugin", 0x09},
    {"TLDAPPlugin", 0x0B},        {"TMailQOSPlugin", 0x09},     {"TMemorySizePlugin", 0x09},
    {"TNetworkBytesPlugin", 0x09}, {"TNNTPPlugin", 0x0B},       {"TODBCPlugin", 0x01},
    {"TPingPlugin", 0x0B},        {"TPOP3Plugin", 0x0B},        {"TProcessPlugin", 0x09},
    {"TRDPPlugin", 0x0B},         {"TServicePlugin", 0x09},     {"TSMTPPlugin", 0x0B},
    {"TSNMPPlugin", 0x09},        {"TSNMPTrapPlugin", 0x09},    {"TSSH2ScriptPlugin", 0x09},
    {"TSSH2Plugin", 0x0B},        {"TSwapSizePlugin", 0x09},    {"TSyslogPlugin", 0x09},
    {"TTCPPortScanPlugin", 0x09}, {"TTelnetPlugin", 0x0B},      {"TTempTraxPlugin", 0x09},
    {"TTextFileScanPlugin", 0x09}, {"TTFTPPlugin", 0x0B},       {"TPDHPlugin", 0x09},
};

namespace {

constexpr const char* kAgentBase = "TTavrixPlugin";

// The records of kinds whose class is not built: they hold the kind's place and create
// nothing. Made once; the registry keeps pointers to them for the life of the process.
TClassRecord* PlaceholderRecord(int index) {
  static const std::unique_ptr<TClassRecord[]> records = [] {
    auto made = std::make_unique<TClassRecord[]>(TAgentRegistry::kKindCount);
    for (int i = 0; i < TAgentRegistry::kKindCount; ++i) {
      made[i].create = nullptr;
      made[i].className = TAgentRegistry::kKinds[i].className;
      made[i].baseClassName = kAgentBase;
    }
    return made;
  }();
  return &records[index];
}

}  // namespace

void TAgentRegistry::RegisterAgentClasses(TClassRegistry& registry,
                                          const TPtrArray<TClassRecord*>& built) {
  for (int i = 0; i < kKindCount; ++i) {
    TClassRecord* record = PlaceholderRecord(i);
    for (TClassRecord* candidate : built) {
      if (candidate != nullptr && candidate->className != nullptr &&
          std::strcmp(candidate->className, kKinds[i].className) == 0) {
        record = candidate;
        break;
      }
    }
    registry.Register(record);
  }
  registry.Register(TTavrixPlugin::ClassRecord());
}

int TAgentRegistry::GetKindNumber(const TClassRegistry& registry, const char* className) {
  if (className == nullptr) return -1;
  for (int i = 0; i < registry.GetCount(); ++i) {
    const TClassRecord* record = registry.GetAt(i);
    if (record->className != nullptr && std::strcmp(record->className, className) == 0) {
      return i;
    }
  }
  return -1;
}

uint32_t TAgentRegistry::GetKindFlags(const char* className) {
  if (className == nullptr) return 0;
  for (const TKind& kind : kKinds) {
    if (std::strcmp(kind.className, className) == 0) return kind.flags;
  }
  return 0;
}

void TAgentRegistry::GetAutoScanKindNames(TPtrArray<TString>& names) {
  for (const TKind& kind : kKinds) {
    if ((kind.flags & TTavrixPlugin::kAutoScan) != 0) names.Add(TString(kind.className));
  }
}

void TAgentRegistry::ListAgentKinds(const TClassRegistry& registry,
                                    TPtrArray<TClassRecord*>& records, bool autoScanOnly) {
  for (int i = 0; i < registry.GetCount(); ++i) {
    TClassRecord* record = registry.GetAt(i);
    if (record->create == nullptr || record->className == nullptr ||
        record->baseClassName == nullptr || std::strstr(record->className, "Plugin") == nullptr ||
        std::strcmp(record->baseClassName, kAgentBase) != 0) {
      continue;
    }
    if (autoScanOnly) {
      std::unique_ptr<TTavrixPlugin> probe(CreateAgent(registry, record->className, nullptr));
      if (!probe || !probe->CanAutoScan()) continue;
    }
    records.Add(record);
  }
}

void TAgentRegistry::ListAgentRecords(const TClassRegistry& registry,
                                      TPtrArray<TClassRecord*>& records) {
  for (int i = 0; i < registry.GetCount(); ++i) {
    TClassRecord* record = registry.GetAt(i);
    if (record->create != nullptr && record->baseClassName != nullptr &&
        std::strstr(record->baseClassName, kAgentBase) != nullptr) {
      records.Add(record);
    }
  }
}

TTavrixPlugin* TAgentRegistry::CreateAgent(const TClassRegistry& registry,
                                           const char* className, IAgentContext* context) {
  TObject* object = registry.CreateObject(className);
  if (object == nullptr) return nullptr;
  // The registry makes objects of any class by name; only an agent class is wanted here.
  auto* agent = dynamic_cast<TTavrixPlugin*>(object);
  if (agent == nullptr) {
    delete object;
    return nullptr;
  }
  agent->SetContext(context);
  agent->ApplyContextDefaults();
  return agent;
}

}  // namespace ov
