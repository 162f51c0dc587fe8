#include "platform/DnsQuery.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ov::platform {

namespace {

// Room for any UDP answer.
constexpr int kAnswerSize = 65536;

DnsOutcome OutcomeOfCode(int code) {
  switch (code) {
    case ns_r_noerror:
      return DnsOutcome::kAnswered;
    case ns_r_formerr:
      return DnsOutcome::kFormatError;
    case ns_r_servfail:
      return DnsOutcome::kServerFailure;
    case ns_r_nxdomain:
      return DnsOutcome::kNameError;
    case ns_r_notimpl:
      return DnsOutcome::kNotImplemented;
    case ns_r_refused:
      return DnsOutcome::kRefused;
    default:
      return DnsOutcome::kOtherCode;
  }
}

// Whether the answer holds a record of the type in its answer section.
DnsOutcome ReadAnswer(const unsigned char* answer, int length, uint16_t type) {
  ns_msg message;
  if (ns_initparse(answer, length, &message) != 0) return DnsOutcome::kBadAnswer;
  const DnsOutcome code = OutcomeOfCode(ns_msg_getflag(message, ns_f_rcode));
  if (code != DnsOutcome::kAnswered) return code;
  const int count = ns_msg_count(message, ns_s_an);
  for (int i = 0; i < count; ++i) {
    ns_rr record;
    // A record cut off by truncation ends the walk; what came before counts.
    if (ns_parserr(&message, ns_s_an, i, &record) != 0) break;
    if (ns_rr_type(record) == type) return DnsOutcome::kAnswered;
  }
  return DnsOutcome::kNoRecords;
}

}  // namespace

DnsOutcome QueryDnsServer(const std::string& server, uint16_t port, const std::string& name,
                          uint16_t type, std::chrono::milliseconds timeout) {
  in_addr address{};
  if (inet_pton(AF_INET, server.c_str(), &address) != 1) return DnsOutcome::kBadQuery;
  if (name.find('\0') != std::string::npos) return DnsOutcome::kBadQuery;

  struct __res_state state;
  std::memset(&state, 0, sizeof(state));
  if (res_ninit(&state) != 0) return DnsOutcome::kBadQuery;
  state.nscount = 1;
  state.nsaddr_list[0].sin_family = AF_INET;
  state.nsaddr_list[0].sin_addr = address;
  state.nsaddr_list[0].sin_port = htons(port);
  // Two tries over UDP, each waiting half the time; a truncated answer is not retried over
  // TCP, whose connect the resolver does not bound.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
  state.retry = 2;
  state.retrans = static_cast<int>(std::clamp<long long>(seconds / 2, 1, 3600));
  state.options |= RES_IGNTC;
  state.options &= ~static_cast<unsigned long>(RES_ROTATE | RES_USEVC | RES_USE_EDNS0);

  std::vector<unsigned char> query(NS_PACKETSZ);
  const int queryLength = res_nmkquery(&state, ns_o_query, name.c_str(), ns_c_in, type, nullptr,
                                       0, nullptr, query.data(), static_cast<int>(query.size()));
  if (queryLength <= 0) {
    res_nclose(&state);
    return DnsOutcome::kBadQuery;
  }
  std::vector<unsigned char> answer(kAnswerSize, 0);
  errno = 0;
  const int answerLength =
      res_nsend(&state, query.data(), queryLength, answer.data(), static_cast<int>(answer.size()));
  const int sendError = errno;
  res_nclose(&state);
  if (answerLength > 0) return ReadAnswer(answer.data(), answerLength, type);
  // The resolver drops an answer of SERVFAIL, NOTIMP or REFUSED and reports only that no
  // server helped; the answer it read is still in the buffer, under the query's id.
  if (answer[0] == query[0] && answer[1] == query[1] && (answer[2] & 0x80) != 0) {
    const DnsOutcome code = OutcomeOfCode(answer[3] & 0x0F);
    if (code != DnsOutcome::kAnswered) return code;
  }
  return sendError == ECONNREFUSED ? DnsOutcome::kUnreachable : DnsOutcome::kTimedOut;
}

const char* DnsOutcomeText(DnsOutcome outcome) {
  switch (outcome) {
    case DnsOutcome::kAnswered:
      return "DNS query succeeded";
    case DnsOutcome::kNoRecords:
      return "DNS name has no record of the asked type";
    case DnsOutcome::kNameError:
      return "DNS name does not exist";
    case DnsOutcome::kServerFailure:
      return "DNS server failure";
    case DnsOutcome::kRefused:
      return "DNS server refused the query";
    case DnsOutcome::kFormatError:
      return "DNS server could not read the query";
    case DnsOutcome::kNotImplemented:
      return "DNS server does not support the query";
    case DnsOutcome::kOtherCode:
      return "DNS server answered with an error";
    case DnsOutcome::kBadAnswer:
      return "DNS answer could not be read";
    case DnsOutcome::kTimedOut:
      return "DNS server did not answer in time";
    case DnsOutcome::kUnreachable:
      return "DNS server is not reachable";
    case DnsOutcome::kBadQuery:
      return "DNS query could not be built";
  }
  return "DNS query failed";
}

std::string ReverseLookupName(const std::string& address) {
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return std::string();
  const auto* bytes = reinterpret_cast<const unsigned char*>(&parsed.s_addr);
  std::string name;
  for (int i = 3; i >= 0; --i) name += std::to_string(bytes[i]) + ".";
  return name + "in-addr.arpa";
}

}  // namespace ov::platform
