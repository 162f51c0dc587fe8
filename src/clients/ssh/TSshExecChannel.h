// The one "session" channel of TSshClient: sends the "exec" request once the channel is open
// and collects what the command writes into the client's output texts, up to the client's
// cap; the rest is read and dropped so the command ends and the channel closes normally.
// Owned by the Manager's channel table; the session's thread only.
#pragma once

#include <cryptopp/filters.h>
#include <cryptopp/simple.h>

#include "clients/ssh/Channel.h"

namespace ov {

class TSshClient;

class TSshExecChannel : public SSH::Channel {
 public:
  static constexpr uint32_t kWindow = 20480;
  // OpenSSH's own window. A server given a window of hundreds of megabytes buffers that much
  // and slows to a crawl moving it (64 MiB took 40 s against 3 s).
  static constexpr uint32_t kLargestWindow = 2 * 1024 * 1024;
  // The receive window announced for an output cap (negative: none): the cap itself, so
  // output up to the cap flows without waiting for adjusts; never below kWindow, so a small
  // cap cannot stall the rest of the output that is read and dropped, nor above
  // kLargestWindow.
  static uint32_t WindowLimitOf(int64_t maxOutput);

  explicit TSshExecChannel(TSshClient& owner);

  void OnOpenConfirmation(SSH::Manager& manager, SSH::Source& rest, SSH::Sink& output) override;
  void OnOpenFailure(SSH::Manager& manager, uint32_t reason, const std::string& description,
                     const std::string& language) override;
  void OnRequestResult(SSH::Manager& manager, bool success) override;
  void PumpInput() override {}
  void PumpOutput() override {}
  void OnEof() override {}
  void OnClose() override {}
  void OnInputEnd() override {}
  uint32_t InputCapacity() const override { return m_nWindow; }
  // Received bytes are taken at once (kept or dropped), so none wait.
  uint32_t BufferedInput() const override { return 0; }
  CryptoPP::BufferedTransformation* DataSink() override { return &m_stdout; }
  CryptoPP::BufferedTransformation* ExtendedDataSink() override { return &m_extended; }

 private:
  // Appends to one output text while the client's cap leaves room; extended data of type 1
  // (stderr) arrives on the channel named ChannelNameOf(1), any other type is dropped.
  class TOutputSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
   public:
    TOutputSink(TSshExecChannel& channel, bool extended) : m_channel(channel), m_extended(extended) {}
    size_t Put2(const CryptoPP::byte* bytes, size_t length, int, bool) override;
    size_t ChannelPut2(const std::string& name, const CryptoPP::byte* bytes, size_t length,
                       int messageEnd, bool blocking) override;

   private:
    TSshExecChannel& m_channel;
    bool m_extended;
  };
  void Collect(std::string& text, const CryptoPP::byte* bytes, size_t length);

  TSshClient& m_owner;
  uint32_t m_nWindow;
  TOutputSink m_stdout{*this, false};
  TOutputSink m_extended{*this, true};
};

}  // namespace ov
