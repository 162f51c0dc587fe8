// The manager's view of the page module that serves the object, agent and network pages.
// The manager creates it with a pointer to itself, hands it to the web server and deletes it
// at shutdown; the web server and the command interface call it from their threads.
#pragma once

#include <cstdint>

#include "core/TAgentValueSet.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TPropertyRecord;
class TPropertyRecordList;

class IObjectModule {
 public:
  // What an operation answers while the object module does not serve it.
  static constexpr const char* kNotAvailable = "The object module is not available";

  virtual ~IObjectModule() = default;

  // Fills `result` with one child record per object the operator may see (fields objectname,
  // objecttarget and objectdescription among others). 0 on success, else non-zero with the
  // reason in `message`.
  virtual int GetObjectList(TPropertyRecord& result, const TString& operatorLogin,
                            TString& message) = 0;

  // Appends one record (values "objectname" and "objectid") per id that names an existing
  // object, in the order of the ids; ids of deleted objects are left out. False with the
  // reason in `error` when the objects lock cannot be had in time.
  virtual bool GetObjectNamesById(const TPtrArray<uint32_t>& ids, TPropertyRecordList& names,
                                  TString& error) = 0;

  // The settings module's calls. Each answers false (GetObjectList non-zero) with
  // kNotAvailable in `error` until the object module gives it its body.
  // One record per network (network_id, network_name, network_description, network_active,
  // network_default); `filter` 0 lists all.
  virtual bool GetNetworkList(TNameValueList& result, int flag, TString& error, int filter);
  // One record per object the operator may see; 0 on success. `mode` and `further` are
  // passed as 0.
  virtual int GetObjectList(TNameValueList& result, const TString& operatorLogin,
                            bool ownObjectsOnly, int sortIndex, TString& error, int mode,
                            int further);
  // One record per object (objectname, objectdescription, objectid).
  virtual bool GetObjectDescriptionList(TNameValueList& result, TString& error);
  // Object and agent names of the agents with these ids (object_id, object_name, agent_id,
  // agent_name).
  virtual bool GetObjectAgentList(const TPtrArray<uint32_t>& agentIds, TNameValueList& result,
                                  TString& error);
  // Every agent the operator may see; `statusMask` 0 lists all, `sortColumn` -1 keeps the
  // model's order.
  virtual bool GetAgentList(TNameValueList& result, uint32_t statusMask,
                            const TString& operatorLogin, bool ownObjectsOnly, int sortColumn,
                            bool group, TString& error);
  // Removes the objects ("," separated ids, with right 0x40) and agents ("object_agent"
  // entries, with right 0x1000) the operator may change.
  virtual bool DeleteObjectsAndAgents(const TString& objectIds, const TString& agents,
                                      const TString& operatorLogin, uint32_t access,
                                      bool ownObjectsOnly, TString& error);
  // The scheduled-event pages' look-ups. One record per agent of the object (the `values`
  // wanted, name and status always), sorted by status and name.
  virtual bool GetAgentStatusList(uint32_t objectId, TNameValueList& result,
                                  const TAgentValueSet& values, TString& error);
  // The object's name; 0 on success.
  virtual int GetObjectName(uint32_t objectId, TString& name, TString& error);
  // One record with the agent's page values; 0 on success.
  virtual int GetAgent(uint32_t objectId, uint32_t agentId, TNameValueList& result,
                       TString& error);
};

inline bool IObjectModule::GetNetworkList(TNameValueList&, int, TString& error, int) {
  error = kNotAvailable;
  return false;
}
inline int IObjectModule::GetObjectList(TNameValueList&, const TString&, bool, int,
                                        TString& error, int, int) {
  error = kNotAvailable;
  return 1;
}
inline bool IObjectModule::GetObjectDescriptionList(TNameValueList&, TString& error) {
  error = kNotAvailable;
  return false;
}
inline bool IObjectModule::GetObjectAgentList(const TPtrArray<uint32_t>&, TNameValueList&,
                                              TString& error) {
  error = kNotAvailable;
  return false;
}
inline bool IObjectModule::GetAgentList(TNameValueList&, uint32_t, const TString&, bool, int,
                                        bool, TString& error) {
  error = kNotAvailable;
  return false;
}
inline bool IObjectModule::DeleteObjectsAndAgents(const TString&, const TString&,
                                                  const TString&, uint32_t, bool,
                                                  TString& error) {
  error = kNotAvailable;
  return false;
}

inline bool IObjectModule::GetAgentStatusList(uint32_t, TNameValueList&, const TAgentValueSet&,
                                              TString& error) {
  error = kNotAvailable;
  return false;
}
inline int IObjectModule::GetObjectName(uint32_t, TString&, TString& error) {
  error = kNotAvailable;
  return 1;
}
inline int IObjectModule::GetAgent(uint32_t, uint32_t, TNameValueList&, TString& error) {
  error = kNotAvailable;
  return 1;
}

}  // namespace ov
