// The manager's view of the page module that serves the operator and group pages. The manager creates it with a
// pointer to itself, hands it to the web server and deletes it at shutdown; the web server
// calls it from its connection threads.
#pragma once

#include <cstdint>

#include "foundation/TNameValueList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TPropertyRecord;

class IOperatorModule {
 public:
  // What an operation answers while the operator module does not serve it.
  static constexpr const char* kNotAvailable = "The operator module is not available";

  virtual ~IOperatorModule() = default;

  // Puts the pairs groupname, groupdescription, groupid, default, leaderid and operatorid of
  // one operator group into `result`. False with "Group not found" or the lock text in
  // `error`.
  virtual bool GetGroup(uint32_t groupId, TNameValueList& result, TString& error) = 0;

  // The settings module's calls; each answers false with kNotAvailable until the operator
  // module gives it its body. One record per operator (username, operatorid, description,
  // alarmgroup, availablenow) or per group (groupname, groupid, groupdescription, default).
  virtual bool GetOperatorList(TNameValueList& result, int sortIndex, TString& error);
  // Switches the setup guide off for good for the operator with exactly this login and marks
  // the settings changed. False, changing nothing, when the operators lock (writer, 9000 ms)
  // is not had, when no operator has the login, or while the module does not serve it.
  virtual bool CloseSetupGuide(const TString& login);
  virtual bool GetGroupList(TNameValueList& result, int sortIndex, TString& error);

  // The schedule pages' look-ups, under the operators lock (reader, 9000 ms); false with the
  // lock text in `error` when it is not had, and kNotAvailable until the operator module
  // gives them their bodies. GetOperatorNames appends one child record holding `username` per
  // id that names an operator, in the order of the ids; GetOperator puts the operator's
  // values (`username` among them) into `result`, false with "Operator does not exist".
  virtual bool GetOperatorNames(const TPtrArray<uint32_t>& ids, TPropertyRecord& result,
                                TString& error);
  virtual bool GetOperator(uint32_t operatorId, TNameValueList& result, TString& error);

  // The mail recipients of a report: the addresses of the operator (0: none), then of each
  // member of the group (0: none) in member order, appended to `addresses`. Under the
  // operator-groups and operators locks (readers, 9000 ms); nothing is appended when they are
  // not had or the module does not serve it.
  virtual void GetGroupEmailAddresses(uint32_t groupId, uint32_t operatorId,
                                      TPtrArray<TString>& addresses);
};

inline bool IOperatorModule::GetOperatorList(TNameValueList&, int, TString& error) {
  error = kNotAvailable;
  return false;
}
inline bool IOperatorModule::CloseSetupGuide(const TString&) { return false; }
inline bool IOperatorModule::GetGroupList(TNameValueList&, int, TString& error) {
  error = kNotAvailable;
  return false;
}
inline bool IOperatorModule::GetOperatorNames(const TPtrArray<uint32_t>&, TPropertyRecord&,
                                              TString& error) {
  error = kNotAvailable;
  return false;
}
inline bool IOperatorModule::GetOperator(uint32_t, TNameValueList&, TString& error) {
  error = kNotAvailable;
  return false;
}
inline void IOperatorModule::GetGroupEmailAddresses(uint32_t, uint32_t, TPtrArray<TString>&) {}

}  // namespace ov
