// TTavrixSMSThread: sends one SMS through a GSM phone on a serial port with text-mode AT
// commands: opens the port, enters the PIN when asked, switches to text mode, sends the
// message and closes the port. Despite its name no thread is started: the SMS executor makes
// one per phone number and runs it on the action thread. One thread; not copyable.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "foundation/TString.h"
#include "platform/SerialPort.h"

namespace ov {

class IActionContext;

class TTavrixSMSThread {
 public:
  // The port's time-outs, kept from the modem drivers' model: a read of up to kReadSize bytes
  // ends when no byte came for readInterval after the first one, or when readConstant plus
  // readPerByte per wanted byte have passed (about 4.1 s of silence); a write has
  // writeConstant plus writePerByte per byte. The fixed wait after the PIN step and the limit
  // for a phone that keeps talking complete them. Tests shorten them.
  struct TTimeouts {
    std::chrono::milliseconds readInterval{100};
    std::chrono::milliseconds readPerByte{1};
    std::chrono::milliseconds readConstant{0};
    std::chrono::milliseconds writePerByte{1};
    std::chrono::milliseconds writeConstant{100};
    std::chrono::milliseconds pinWait{10000};
    std::chrono::milliseconds replyLimit{60000};
  };
  static constexpr std::size_t kReadSize = 4096;
  static constexpr int kWriteAttempts = 3;

  TTavrixSMSThread(IActionContext& context, const TTimeouts& timeouts);
  ~TTavrixSMSThread() { m_port.Close(); }
  TTavrixSMSThread(const TTavrixSMSThread&) = delete;
  TTavrixSMSThread& operator=(const TTavrixSMSThread&) = delete;

  // "COM1" ... "COM8"; the device is init.cfg's com<n>.
  void SetPortName(const TString& name) { m_portName = name; }
  void SetText(const TString& text) { m_text = text; }
  void SetPhoneNumber(const TString& number) { m_phoneNumber = number; }
  // Empty: the PIN is not checked.
  void SetPin(const TString& pin) { m_pin = pin; }

  // 0 when the phone took the message, -1 otherwise. The port is closed afterwards.
  int Run();

  bool OpenPort();
  // Every byte of the text; false after kWriteAttempts failed writes in a row.
  bool WriteCommand(const TString& text);
  // Collects the phone's reply until it goes quiet: true when the reply contains the pattern.
  bool ReadReply(const char* pattern, TString& reply);

  // The message text as the phone may take it: NUL, Ctrl-Z and ESC removed (in text mode
  // Ctrl-Z ends and ESC cancels the message, so what follows them would be read as commands),
  // the pound sign (UTF-8 C2 A3, or a lone byte A3) turned into a blank, then cut at
  // kMaxTextBytes without splitting a UTF-8 character.
  static constexpr std::size_t kMaxTextBytes = 138;
  static TString PrepareText(const TString& text);
  // The number as it goes into AT+CMGS: a leading "+" and the digits, with blanks, "-", ".",
  // "/", "(" and ")" dropped. False for any other character (a quote would end the command's
  // argument) or for a number without digits.
  static bool NormaliseNumber(const TString& number, TString& normalised);

 private:
  // One read as the driver's time-outs shape it; false when the port failed.
  bool ReadOnce(std::string& received);
  void Log(const TString& text);

  IActionContext& m_context;
  TTimeouts m_timeouts;
  platform::SerialPort m_port;
  TString m_portName;
  TString m_text;
  TString m_phoneNumber;
  TString m_pin;
};

}  // namespace ov
