// The object import: many monitored objects at once from delimited text, one per line.
#include "core/TObjectImport.h"

#include <exception>
#include <string>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/FileNames.h"
#include "foundation/TReadGuard.h"
#include "platform/MacAddress.h"

namespace ov {

namespace {

constexpr const char* kNothingAdded = "The operation failed, no objects was added";
// Any run of these separates two lines, or two fields of a line.
constexpr const char* kLineSeparators = "\r\n";
constexpr const char* kFieldSeparators = ";:,\t";

// The objects prepared by an import. An agent holds its object by reference, so an object that
// is not added must give its agents up or neither would ever be freed.
class TPreparedObjects {
 public:
  TPreparedObjects() = default;
  TPreparedObjects(const TPreparedObjects&) = delete;
  TPreparedObjects& operator=(const TPreparedObjects&) = delete;
  ~TPreparedObjects() {
    if (m_added) return;
    for (const TRefPtr<TTavrixObject>& object : m_objects) object->RemoveAllAgents();
  }
  void Add(const TRefPtr<TTavrixObject>& object) { m_objects.push_back(object); }
  const std::vector<TRefPtr<TTavrixObject>>& Get() const { return m_objects; }
  int GetCount() const { return static_cast<int>(m_objects.size()); }
  void SetAdded() { m_added = true; }

 private:
  std::vector<TRefPtr<TTavrixObject>> m_objects;
  bool m_added = false;
};

}  // namespace

TObjectImport::TObjectImport(TTavrixCore& core, TListLocks::TSet& locks)
    : m_core(core), m_listLocks(locks), m_lockTimeoutMs(TTavrixCore::kLockTimeoutMs) {}

bool TObjectImport::LookUpHostMac(const TString& address, TString& mac) {
  if (m_hostMacLookup) return m_hostMacLookup(address, mac);
  platform::MacAddress bytes{};
  if (platform::LookUpMacAddress(address.Str(), bytes)) return false;
  mac = TString(platform::MacAddressText(bytes));
  return true;
}

bool TObjectImport::ImportObjects(const char* text, bool allOrNothing, TString& result) {
  try {
    TPtrArray<TString> lines;
    TString(text != nullptr ? text : "").MakeTokenList(&lines, kLineSeparators);
    if (lines.GetCount() == 0) {
      result = kNothingAdded;
      return false;
    }

    int formatErrors = 0;
    int templateErrors = 0;
    int agentCount = 0;
    // Prepared outside the list: the tick sees the objects only once they are added.
    TPreparedObjects prepared;
    for (const TString& line : lines) {
      TPtrArray<TString> fields;
      line.MakeTokenList(&fields, kFieldSeparators);
      if (fields.GetCount() != 3 && fields.GetCount() != 4) {
        ++formatErrors;
        continue;
      }
      for (TString& field : fields) field.Trim();

      TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>(&m_core);
      object->SetName(fields[0]);
      object->SetDestination(fields[1]);
      object->SetDescription(fields[2]);
      object->SetOperatorGroupId(m_core.GetModel().GetOperatorStore().GetDefaultOperatorGroupId());
      object->SetActionListId(m_core.GetModel().GetActionListStore().GetDefaultActionListId());
      object->SetNetworkId(m_core.GetModel().GetObjectStore().GetDefaultNetworkId());
      TString mac;
      if (LookUpHostMac(fields[1], mac)) object->SetMacAddress(mac);

      if (fields.GetCount() == 4) {
        TRefPtr<TTavrixObject> model =
            m_core.GetModel().GetObjectStore().FindObjectByName(fields[3]);
        if (!model) {
          ++templateErrors;
          continue;
        }
        TReadGuard modelLock(model->GetLock());
        if (!modelLock.Lock(TTavrixCore::kLockTimeoutMs)) {
          ++templateErrors;
          continue;
        }
        // The new object is not shared yet, so it needs no lock of its own.
        object->CopyFrom(*model);
        object->SetOperatorGroupId(model->GetOperatorGroupId());
        object->SetActionListId(model->GetActionListId());
        object->SetNetworkId(model->GetNetworkId());
        agentCount += object->GetAgentCount();
      }
      prepared.Add(object);
    }

    const int objectCount = prepared.GetCount();
    const bool errors = formatErrors != 0 || templateErrors != 0;
    if (objectCount > 0 && !(allOrNothing && errors)) {
      TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kWrite}});
      if (!objects.Lock(m_lockTimeoutMs.load())) {
        // Nothing was added, so nothing is reported as added and nothing is marked.
        result = TString::Formatted("%s (%s)", kNothingAdded, kImportLockedReason);
        return false;
      }
      for (const TRefPtr<TTavrixObject>& object : prepared.Get())
        m_core.GetModel().GetObjectStore().AddNewObject(object.Get());
      prepared.SetAdded();
    }

    if (!errors) {
      result = TString::Formatted(
          "The operation was successful, %d objects contaning %d agents added", objectCount,
          agentCount);
    } else if (objectCount > 0 && !allOrNothing) {
      result = TString::Formatted(
          "The operation was partial successful (%d format errors detected), %d objects "
          "contaning %d agents added",
          formatErrors, objectCount, agentCount);
    } else {
      result = TString::Formatted(
          "The operation failed (%d format errors detected), no objects was added",
          formatErrors);
      return false;
    }
    m_core.SaveSettings(false);
    return true;
  } catch (const std::exception&) {
    result = "An error occured during import";
    return false;
  }
}


bool TObjectImport::ImportObjectsFromFile(const TString& fileName, TString& message) {
  // The name comes from an operator's command line: only a file of the root folder is read.
  const TString name = SafeBaseName(fileName.View());
  if (name.IsEmpty()) return false;
  std::vector<uint8_t> bytes;
  const TString path = m_core.MakeRootPath(name.CStr());
  if (m_core.GetFactory().GetFileSystem().ReadFile(path.Str(), bytes)) return false;
  const std::string content(bytes.begin(), bytes.end());
  // The command imports what it can: lines with errors are reported, the good ones added.
  ImportObjects(content.c_str(), false, message);
  return true;
}

}  // namespace ov
