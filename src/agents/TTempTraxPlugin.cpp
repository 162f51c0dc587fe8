#include "agents/TTempTraxPlugin.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "clients/TSerialPort.h"
#include "clients/TSocket.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kScaleKey = "TT_UNIT";
constexpr const char* kModelKey = "TT_MODEL";
constexpr const char* kComPortKey = "TT_COMPORT";
constexpr const char* kProbeKey = "TT_PROBE";
constexpr const char* kMaximumKey = "TT_MAX";
constexpr const char* kMinimumKey = "TT_MIN";
constexpr const char* kLocationKey = "TT_PROBLOC";
constexpr const char* kEnableKey = "TT_ENABLE";

// The probes' parameters belong to the catalogue's temperature parameter; their values are
// only meaningful with the status beside them.
constexpr uint32_t kProbeParameterFlags = TStatisticsParameter::kNeedsStatus;
constexpr uint32_t kReplyBytes = 4096;
// The line the serial device ends its answer with (its battery state).
constexpr const char* kBatteryMark = "Bat";

void SaveProbe(TDataFile& file, const TTempTraxProbe& probe) {
  file.BeginEntry(kProbeKey);
  file.EndEntry(0, 0);
  file.BeginSubDir();
  WriteLongEntry(file, kMaximumKey, static_cast<uint32_t>(probe.maximum));
  WriteLongEntry(file, kMinimumKey, static_cast<uint32_t>(probe.minimum));
  WriteTextEntry(file, kLocationKey, probe.location);
  WriteByteEntry(file, kEnableKey, probe.enabled ? 1 : 0);
  file.EndSubDir();
}

void LoadProbe(TDataFile& file, TTempTraxProbe* probe) {
  if (!file.GetSubDir()) return;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (probe == nullptr) continue;
    if (name == kMaximumKey) {
      probe->maximum = static_cast<int32_t>(ReadLongValue(file));
    } else if (name == kMinimumKey) {
      probe->minimum = static_cast<int32_t>(ReadLongValue(file));
    } else if (name == kLocationKey) {
      probe->location = ReadTextValue(file);
    } else if (name == kEnableKey) {
      probe->enabled = ReadByteValue(file) != 0;
    }
  }
  file.GetParent();
}

TString Trimmed(TString text) {
  text.Trim();
  return text;
}

}  // namespace

TTempTraxPlugin::TTempTraxPlugin() : TTavrixPlugin(kActive | kNoLogonFields) {
  SetName("TempTrax Agent");
  SetTypeName("TempTrax");
  SetPort(kDefaultPort);
  SetIcon("sym_server.gif");
  SetTextIcon("txt_temptrax.gif");
  SetHelpPage("doc.xsi?docpage=337.htm");
  SetDescriptionText(kDescriptionText);
  for (int k = 1; k <= kProbeCount; ++k) {
    AddStatisticsParameter(static_cast<uint8_t>(kFirstParameter - 1 + k), kProbeParameterFlags,
                           kTemperatureParameter);
  }
}

uint32_t TTempTraxPlugin::ScaleOffset() const {
  switch (m_scale) {
    case TTempTraxProbe::kFahrenheit: return 1;
    case TTempTraxProbe::kKelvin: return 2;
    default: return 0;
  }
}

const char* TTempTraxPlugin::ScaleName() const {
  static constexpr const char* kNames[] = {"Celsius", "Fahrenheit", "Kelvin"};
  return kNames[ScaleOffset()];
}

bool TTempTraxPlugin::ReadNetwork(TPtrArray<TString>& fields) {
  std::string reply;
  TSocket socket;
  if (GetOwner() != nullptr && GetPort() <= 0xFFFF && socket.Create(GetPort(), TSocket::kTcp)) {
    socket.SetConnectTimeout(GetConnectTimeout());
    if (socket.Connect(GetHostAddress(), static_cast<uint16_t>(GetPort()))) {
      static constexpr char kRequest[] = "GET /temp \r\n\r\n";
      if (socket.Send(kRequest, static_cast<int>(sizeof(kRequest) - 1)) > 0) {
        // The device answers with one short write; a silent one is given up after the bound.
        std::vector<char> buffer(kReplyBytes, '\0');
        const int count = socket.ReceiveTimeout(buffer.data(), static_cast<int>(kReplyBytes),
                                                static_cast<int>(m_networkReadTimeout.count()));
        if (count > 0) reply.assign(buffer.data(), static_cast<size_t>(count));
      }
    }
    socket.Close();
  }
  SplitNetworkReply(TString(reply), fields);
  return !reply.empty();
}

void TTempTraxPlugin::SplitNetworkReply(const TString& reply, TPtrArray<TString>& fields) {
  TPtrArray<TString> parts;
  reply.MakeTokenList(&parts, "|");
  for (const TString& part : parts) {
    if (!part.IsEmpty()) fields.Add(Trimmed(part));
  }
}

void TTempTraxPlugin::SplitSerialReply(const TString& text, TPtrArray<TString>& lines) {
  TPtrArray<TString> parts;
  text.MakeTokenList(&parts, "\r\n");
  for (const TString& part : parts) {
    // The battery line ends the readings: it is no probe's.
    if (part.View().find(kBatteryMark) != std::string_view::npos) break;
    if (!part.IsEmpty()) lines.Add(part);
  }
}

float TTempTraxPlugin::ReadingToCelsius(const TString& reading) {
  return static_cast<float>((std::atof(reading.CStr()) - 32.0) * 0.5555555555555556);
}

bool TTempTraxPlugin::ReadSerial(TPtrArray<TString>& lines, bool regular) {
  IAgentContext* context = GetContext();
  std::unique_ptr<TSerialPort> port = context != nullptr
                                          ? std::make_unique<TSerialPort>(context->GetInitSettings())
                                          : std::make_unique<TSerialPort>();
  if (!port->Open(static_cast<int>(m_comPort), 9600, false, 8, 1, TSerialPort::kHandshakeDtr)) {
    if (regular) {
      AddError(TString::Formatted(LanguageText(kPortOpenFailedText).CStr(),
                                  static_cast<int>(m_comPort)));
    }
    return false;
  }
  // The device needs a moment after the line comes up, and again before it answers.
  const platform::Clock& clock = GetClock();
  clock.Sleep(std::chrono::milliseconds(1000));
  port->Write("\n\n");
  clock.Sleep(std::chrono::milliseconds(1000));
  TString text;
  if (!port->ReadUntil(kBatteryMark, text)) {
    if (regular) AddError(LanguageText(kNoAnswerText));
    port->Close();
    return false;
  }
  port->Close();
  SplitSerialReply(text, lines);
  return true;
}

bool TTempTraxPlugin::CheckProbe(int k, float celsius, TString& info, TString& failure) const {
  const uint32_t offset = ScaleOffset();
  const double shown = TTempTraxProbe::FromCelsius(celsius, m_scale);
  const TString reading = TString::Formatted(LanguageText(kReadingText + offset).CStr(), shown);
  info = TString::Formatted(LanguageText(kProbeInfoText).CStr(), k, reading.CStr());
  const TTempTraxProbe& probe = m_probes[static_cast<size_t>(k - 1)];
  TString detail;
  if (celsius < static_cast<float>(probe.minimum)) {
    detail = TString::Formatted(
        LanguageText(kBelowMinimumText + offset).CStr(), shown,
        static_cast<double>(TTempTraxProbe::FromCelsius(static_cast<float>(probe.minimum), m_scale)));
  } else if (celsius > static_cast<float>(probe.maximum)) {
    detail = TString::Formatted(
        LanguageText(kAboveMaximumText + offset).CStr(), shown,
        static_cast<double>(TTempTraxProbe::FromCelsius(static_cast<float>(probe.maximum), m_scale)));
  } else {
    return true;
  }
  failure = TString::Formatted(LanguageText(kProbeFailureText).CStr(), k, probe.location.CStr(),
                               detail.CStr());
  return false;
}

void TTempTraxPlugin::StoreProbeValue(int k, float celsius) {
  if (IStatisticsCollection* store =
          GetStatisticsStore(static_cast<uint8_t>(kFirstParameter - 1 + k))) {
    store->StoreValue(NowSeconds(), celsius);
  }
}

bool TTempTraxPlugin::Test(bool regular) {
  TPtrArray<TString> readings;
  TPtrArray<TString> names;
  bool read = false;
  if (m_model == kSerialModel) {
    read = ReadSerial(readings, regular) && readings.GetCount() >= 3;
  } else {
    TPtrArray<TString> fields;
    read = ReadNetwork(fields) && fields.GetCount() == 2 * kProbeCount;
    if (read) {
      for (int i = 0; i < fields.GetCount(); i += 2) {
        names.Add(fields.GetAt(i));
        readings.Add(fields.GetAt(i + 1));
      }
    }
  }
  if (!read) {
    const TString message = LanguageText(kNoAnswerText);
    if (regular) AddError(message);
    SetResultText(message.CStr());
    return false;
  }
  if (m_model != kSerialModel) {
    for (int i = 0; i < kProbeCount; ++i) {
      TTempTraxProbe& probe = m_probes[static_cast<size_t>(i)];
      if (probe.enabled && probe.location.IsEmpty()) probe.location = names.GetAt(i);
    }
  }
  TString failures;
  TString infos;
  for (int k = 1; k <= kProbeCount; ++k) {
    if (!m_probes[static_cast<size_t>(k - 1)].enabled) continue;
    // A probe the reply has no reading for is as good as unplugged.
    if (k > readings.GetCount() || readings.GetAt(k - 1) == kNotConnected) {
      failures += TString::Formatted(LanguageText(kNotConnectedText).CStr(), k);
      continue;
    }
    const float celsius = ReadingToCelsius(readings.GetAt(k - 1));
    TString info;
    TString failure;
    if (!CheckProbe(k, celsius, info, failure)) {
      failures += failure;
      failures += "\n";
    }
    infos += info;
    infos += "\n";
    StoreProbeValue(k, celsius);
  }
  if (!failures.IsEmpty()) {
    if (regular) AddError(failures);
    SetResultText(failures.CStr());
    return false;
  }
  SetResultText(infos.CStr());
  return true;
}

void TTempTraxPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kScaleKey) {
    m_scale = ReadLongValue(*file);
  } else if (key == kModelKey) {
    m_model = ReadByteValue(*file);
  } else if (key == kComPortKey) {
    m_comPort = ReadLongValue(*file);
  } else if (key == kProbeKey) {
    // Blocks after the fourth are read past and dropped.
    TTempTraxProbe* probe =
        m_probeLoadCursor < kProbeCount ? &m_probes[m_probeLoadCursor] : nullptr;
    LoadProbe(*file, probe);
    if (probe != nullptr) ++m_probeLoadCursor;
  }
}

void TTempTraxPlugin::SaveSettings(TDataFile* file) {
  WriteLongEntry(*file, kScaleKey, m_scale);
  WriteByteEntry(*file, kModelKey, m_model);
  // Without it every restart would move the serial model back to COM1.
  WriteLongEntry(*file, kComPortKey, m_comPort);
  for (const TTempTraxProbe& probe : m_probes) SaveProbe(*file, probe);
}

void TTempTraxPlugin::ConvertStatisticsValues(uint16_t parameterId,
                                              TPtrArray<TStatSample>& samples) {
  if (parameterId < kFirstParameter || parameterId >= kFirstParameter + kProbeCount) return;
  for (TStatSample& sample : samples) {
    if (sample.value == TStatSample::kNoValue) continue;
    sample.value = TTempTraxProbe::FromCelsius(sample.value, m_scale);
  }
}

void TTempTraxPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage device;
  device.SetTitle(LanguageText(kDevicePageTitle));
  TPropertyGroup group;
  TPropertyDescriptor model;
  model.SetFieldName("cmbModel");
  model.SetName(LanguageText(kModelLabel));
  model.SetLabel(LanguageText(kModelHelp));
  model.SetType(TPropertyDescriptor::kSelection);
  model.SetWidth(150);
  model.AddOption("1", "Model E", m_model == kNetworkModel ? 1 : 0);
  model.AddOption("2", "Model F", m_model == kSerialModel ? 1 : 0);
  group.AddDescriptor(model);
  TPropertyDescriptor scale;
  scale.SetFieldName("cmbScale");
  scale.SetName(LanguageText(kScaleLabel));
  scale.SetLabel(LanguageText(kScaleHelp));
  scale.SetType(TPropertyDescriptor::kSelection);
  scale.SetWidth(150);
  static constexpr const char* kScales[] = {"Celsius", "Fahrenheit", "Kelvin"};
  for (uint32_t i = 0; i < 3; ++i) {
    scale.AddOption(TString::Formatted("%u", i + 1), kScales[i], m_scale == i + 1 ? 1 : 0);
  }
  group.AddDescriptor(scale);
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtPortNumber", LanguageText(kPortLabel), LanguageText(kPortHelp),
      TPropertyDescriptor::kText, 100, 10, 0, TString::Formatted("%d", GetPort())));
  TPropertyDescriptor comPort;
  comPort.SetFieldName("cmbComPort");
  comPort.SetName(LanguageText(kComPortLabel));
  comPort.SetLabel(LanguageText(kComPortHelp));
  comPort.SetType(TPropertyDescriptor::kSelection);
  comPort.SetWidth(150);
  TPtrArray<uint32_t> ports;
  if (GetContext() != nullptr) {
    TSerialPort::EnumeratePorts(ports, GetContext()->GetInitSettings());
  } else {
    TSerialPort::EnumeratePorts(ports);
  }
  for (const uint32_t port : ports) {
    comPort.AddOption(TString::Formatted("%u", port), TString::Formatted("COM%u", port),
                      port == m_comPort ? 1 : 0);
  }
  group.AddDescriptor(comPort);
  device.AddGroup(group);
  pages->AddPage(device);

  for (int k = 1; k <= kProbeCount; ++k) {
    const TTempTraxProbe& probe = m_probes[static_cast<size_t>(k - 1)];
    const int index = k - 1;
    TPropertyPage page;
    page.SetTitle(TString::Formatted(
        LanguageText(k <= 2 ? kProbePageTitle : kLaterProbePageTitle).CStr(), k));
    TPropertyGroup fields;
    fields.AddDescriptor(TPropertyDescriptor::Field(
        TString::Formatted("txtMaxTemp%d", index).CStr(), LanguageText(kMaximumLabel),
        LanguageText(kMaximumHelp), TPropertyDescriptor::kText, 100, 30, 0,
        TString::Formatted("%d", probe.GetMaximum(m_scale))));
    fields.AddDescriptor(TPropertyDescriptor::Field(
        TString::Formatted("txtMinTemp%d", index).CStr(), LanguageText(kMinimumLabel),
        LanguageText(kMinimumHelp), TPropertyDescriptor::kText, 100, 30, 0,
        TString::Formatted("%d", probe.GetMinimum(m_scale))));
    fields.AddDescriptor(TPropertyDescriptor::Field(
        TString::Formatted("txtLocation%d", index).CStr(), LanguageText(kLocationLabel),
        LanguageText(kLocationHelp), TPropertyDescriptor::kText, 100, 30, 0, probe.location));
    fields.AddDescriptor(TPropertyDescriptor::Field(
        TString::Formatted("chkEnable%d", index).CStr(), LanguageText(kEnableLabel),
        LanguageText(kEnableHelp), TPropertyDescriptor::kCheckBox, 150, 0, 0,
        probe.enabled ? "1" : ""));
    page.AddGroup(fields);
    pages->AddPage(page);
  }
}

bool TTempTraxPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                          bool store) {
  TString scale, model, port, comPort;
  if (!form.GetValue("cmbScale", &scale) || !form.GetValue("cmbModel", &model) ||
      !form.GetValue("txtPortNumber", &port) || !form.GetValue("cmbComPort", &comPort)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  port.Trim();
  if (!store && (model == "1" || m_model == kNetworkModel)) {
    for (const char c : port.View()) {
      if (c < '0' || c > '9') {
        error = LanguageText(kPortInvalidText);
        return false;
      }
    }
    if (port.IsEmpty()) {
      error = LanguageText(kPortEmptyText);
      return false;
    }
  }
  if (store) {
    if (scale == "1" || scale == "2" || scale == "3") m_scale = static_cast<uint32_t>(std::atoi(scale.CStr()));
    if (model == "1") m_model = kNetworkModel;
    if (model == "2") m_model = kSerialModel;
    SetPort(static_cast<uint32_t>(std::strtoul(port.CStr(), nullptr, 10)));
    if (!comPort.IsEmpty()) m_comPort = static_cast<uint32_t>(std::strtoul(comPort.CStr(), nullptr, 10));
  }
  for (int i = 0; i < kProbeCount; ++i) {
    TString maximum, minimum, location, enabled;
    if (!form.GetValue(TString::Formatted("txtMaxTemp%d", i).CStr(), &maximum)) {
      error = LanguageText(kMissingFieldText);
      return false;
    }
    if (maximum.IsEmpty()) {
      error = LanguageText(kMaximumEmptyText);
      return false;
    }
    if (!form.GetValue(TString::Formatted("txtMinTemp%d", i).CStr(), &minimum)) {
      error = LanguageText(kMissingFieldText);
      return false;
    }
    if (minimum.IsEmpty()) {
      error = LanguageText(kMinimumEmptyText);
      return false;
    }
    if (!form.GetValue(TString::Formatted("txtLocation%d", i).CStr(), &location)) {
      error = LanguageText(kMissingFieldText);
      return false;
    }
    if (!store) continue;
    TTempTraxProbe& probe = m_probes[static_cast<size_t>(i)];
    probe.SetMinimum(static_cast<float>(std::atof(minimum.CStr())), m_scale);
    probe.SetMaximum(static_cast<float>(std::atof(maximum.CStr())), m_scale);
    probe.location = location;
    // The serial device has three probes.
    probe.enabled = form.GetValue(TString::Formatted("chkEnable%d", i).CStr(), &enabled) &&
                    !(m_model == kSerialModel && i >= 2);
  }
  if (store) ApplyProbeParameters();
  return true;
}

void TTempTraxPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* temp = dynamic_cast<const TTempTraxPlugin*>(&other)) {
    m_scale = temp->m_scale;
    m_comPort = temp->m_comPort;
    m_model = temp->m_model;
    m_probes = temp->m_probes;
    m_networkReadTimeout = temp->m_networkReadTimeout;
  }
}

void TTempTraxPlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyStatisticsFrom(other);
  // Locations the test took from the device's reply reach the live agent this way.
  if (const auto* temp = dynamic_cast<const TTempTraxPlugin*>(&other)) {
    for (size_t i = 0; i < m_probes.size(); ++i) m_probes[i].location = temp->m_probes[i].location;
  }
}

void TTempTraxPlugin::ApplyProbeParameters() {
  for (int k = 1; k <= kProbeCount; ++k) {
    TStatisticsParameter* parameter =
        FindStatisticsParameter(static_cast<uint8_t>(kFirstParameter - 1 + k));
    if (parameter == nullptr) continue;
    const TTempTraxProbe& probe = m_probes[static_cast<size_t>(k - 1)];
    parameter->SetMarkerLine1(probe.GetMaximum(m_scale));
    parameter->SetMarkerLine2(probe.GetMinimum(m_scale));
    parameter->SetUnit(ScaleName());
  }
}

void TTempTraxPlugin::AttachStatistics(bool spreadFirstTest) {
  TTavrixPlugin::AttachStatistics(spreadFirstTest);
  for (int k = 1; k <= kProbeCount; ++k) {
    const auto id = static_cast<uint8_t>(kFirstParameter - 1 + k);
    TStatisticsParameter* parameter = FindStatisticsParameter(id);
    if (parameter == nullptr) continue;
    parameter->SetCollection(GetStatisticsStore(id));
    parameter->ApplyStorageFlag();
  }
  ApplyProbeParameters();
}

}  // namespace ov
