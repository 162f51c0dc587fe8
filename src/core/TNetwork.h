// TNetwork: a network of monitored objects with the data of the customer whose network it is.
// Held by the manager's network list under its objects lock and shared by reference; the
// manager's objects lock guards the fields (the record takes no lock of its own).
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TDataFile;

class TNetwork : public TRefCounted {
 public:
  static constexpr const char* kTag = "TAVRIX_NETWORK";

  TNetwork() = default;
  ~TNetwork() override = default;
  TNetwork(const TNetwork&) = delete;
  TNetwork& operator=(const TNetwork&) = delete;

  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  bool IsActive() const { return m_active; }
  void SetActive(bool active) { m_active = active; }

  TString GetName() const { return m_name; }
  void SetName(const TString& text) { m_name = text; }
  TString GetDescription() const { return m_description; }
  void SetDescription(const TString& text) { m_description = text; }
  TString GetCustomerName() const { return m_customerName; }
  void SetCustomerName(const TString& text) { m_customerName = text; }
  TString GetCustomerAddress1() const { return m_customerAddress1; }
  void SetCustomerAddress1(const TString& text) { m_customerAddress1 = text; }
  TString GetCustomerAddress2() const { return m_customerAddress2; }
  void SetCustomerAddress2(const TString& text) { m_customerAddress2 = text; }
  TString GetCustomerPhone() const { return m_customerPhone; }
  void SetCustomerPhone(const TString& text) { m_customerPhone = text; }
  TString GetCustomerFax() const { return m_customerFax; }
  void SetCustomerFax(const TString& text) { m_customerFax = text; }
  TString GetContactName() const { return m_contactName; }
  void SetContactName(const TString& text) { m_contactName = text; }
  TString GetContactEmail() const { return m_contactEmail; }
  void SetContactEmail(const TString& text) { m_contactEmail = text; }
  TString GetContactCellular() const { return m_contactCellular; }
  void SetContactCellular(const TString& text) { m_contactCellular = text; }
  TString GetCustomerAddition() const { return m_customerAddition; }
  void SetCustomerAddition(const TString& text) { m_customerAddition = text; }

  // The ids of the network's objects, in the order they were added (duplicates kept).
  const TPtrArray<uint32_t>& GetObjectIds() const { return m_objectIds; }
  void AddObjectId(uint32_t id) { m_objectIds.Add(id); }
  void ClearObjectIds() { m_objectIds.DeleteData(); }

  // The customer's name, phone and contact as the notification placeholder %I inserts them.
  TString GetCustomerText() const;

  // Positioned on the TAVRIX_NETWORK entry (GetNext returned it): reads the block. Keys that
  // do not occur keep their values; NW_ID raises the global id counter.
  void LoadSettings(TDataFile& file);
  // Writes the block; always true.
  bool SaveSettings(TDataFile& file) const;

 private:
  bool m_active = true;
  uint32_t m_id = 0;
  TString m_name;
  TString m_description;
  TString m_customerName;
  TString m_customerAddress1;
  TString m_customerAddress2;
  TString m_customerPhone;
  TString m_customerFax;
  TString m_contactName;
  TString m_contactEmail;
  TString m_contactCellular;
  TString m_customerAddition;
  TPtrArray<uint32_t> m_objectIds;
};

}  // namespace ov
