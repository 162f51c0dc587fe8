#include "agents/TTavrixTestPlugin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "clients/TXmlCommandPort.h"
#include "core/TPropertyPageList.h"
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

// The answer's words split at the delimiters (runs count as one), each unescaped, since
// the command port escapes the texts it sends.
TPtrArray<TString> Words(const std::string& text, const char* delimiters) {
  TPtrArray<TString> tokens;
  TString(text).MakeTokenList(&tokens, delimiters);
  TPtrArray<TString> words;
  for (const TString& token : tokens) words.Add(XmlUnescape(token.View()));
  return words;
}

}  // namespace

const TTcpServicePlugin::TDeclaration TTavrixTestPlugin::kDeclaration = {"OVT agent",
                                                                         "OVT",
                                                                         "sym_server.gif",
                                                                         "txt_tavrix.gif",
                                                                         "doc.xsi?docpage=274.htm",
                                                                         287,
                                                                         8081,
                                                                         kPageTitleText,
                                                                         nullptr,
                                                                         true,
                                                                         nullptr};

TTavrixTestPlugin::TTavrixTestPlugin() : TTcpServicePlugin(kDeclaration) {
  SetFlag(kAutoScan, false);
}

void TTavrixTestPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  AddLogonFields(group, false);
  const TString portLabel = LanguageText(kPortLabelText);
  AddPortField(group, portLabel.CStr(), portLabel.CStr());
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TTavrixTestPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                            bool store) {
  return ParseHostLogonFields(form, error, store) && ParsePortField(form, error, store);
}

bool TTavrixTestPlugin::SendMessage(TSocket& socket, const std::string& key, const TString& text) {
  TXmlCommandPort::TKey cipherKey{};
  std::copy_n(key.begin(), cipherKey.size(), cipherKey.begin());
  std::string sealed;
  // A text too long for one message is cut: the peer reads one block of 1024 bytes.
  TXmlCommandPort::Encipher(
      cipherKey, text.View().substr(0, std::min<std::size_t>(text.View().size(), kMessageBytes)),
      sealed);
  std::vector<char> block(kMessageBytes, '\0');
  std::memcpy(block.data(), sealed.data(), std::min<std::size_t>(sealed.size(), kMessageBytes));
  // One send: the peer takes one received chunk for one message.
  return socket.Send(block.data(), kMessageBytes) == kMessageBytes;
}

int TTavrixTestPlugin::ReceiveAnswer(TSocket& socket, const std::string& key,
                                     std::string& text) {
  if (!socket.WaitReadableFor(m_receiveLimit)) return -1;
  std::vector<char> buffer(kMessageBytes, '\0');
  const int count = socket.Receive(buffer.data(), kMessageBytes);
  if (count <= 0) return count;
  TXmlCommandPort::TKey cipherKey{};
  std::copy_n(key.begin(), cipherKey.size(), cipherKey.begin());
  TXmlCommandPort::Decipher(cipherKey,
                            std::string_view(buffer.data(), static_cast<std::size_t>(count)), text);
  const std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return count;
}

bool TTavrixTestPlugin::Test(bool regular) {
  TSocket socket;
  if (!ConnectSocket(socket)) return Failed(regular, LanguageString(kConnectFailedText));
  TXmlCommandPort::TKey parsed{};
  if (GetContext() == nullptr ||
      !TXmlCommandPort::ParseKey(GetContext()->GetXmlCommandPortKey(), parsed)) {
    return Failed(regular, kNoKeyText);
  }
  const std::string key(parsed.begin(), parsed.end());

  const TString logon = TString("<USERNAME>") + GetUserName() + "</USERNAME><PASSWORD>" +
                        GetPassword() + "</PASSWORD>";
  if (!SendMessage(socket, key, logon)) return Failed(regular, LanguageString(kTransferFailedText));
  std::string answer;
  if (ReceiveAnswer(socket, key, answer) <= 0) {
    return Failed(regular, LanguageString(kTransferFailedText));
  }
  TPtrArray<TString> words = Words(answer, "<> ");
  if (words.GetCount() < 3) return Failed(regular, LanguageString(kUnexpectedGreetingText));
  if (words[1] != "OK") {
    if (regular) AddError(TString(kRefusedPrefix) + words[1]);
    SetResultText(LanguageText(kRefusedText).CStr());
    return false;
  }

  if (!SendMessage(socket, key, "<STATUS>?</STATUS>")) {
    return Failed(regular, LanguageString(kTransferFailedText));
  }
  const int count = ReceiveAnswer(socket, key, answer);
  if (count < 0) return Failed(regular, LanguageString(kTransferFailedText));
  if (count == 0) return Failed(regular, LanguageString(kUnexpectedGreetingText));
  words = Words(answer, "<>");
  if (words.GetCount() < 3 || words[1] != "OK") {
    return Failed(regular, LanguageString(kUnexpectedGreetingText));
  }
  socket.Close();
  return Passed(LanguageString(kPassedText));
}

}  // namespace ov
