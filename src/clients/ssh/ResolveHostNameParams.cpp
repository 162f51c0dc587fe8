#include "clients/ssh/ResolveHostNameParams.h"

#include <netdb.h>

#include "platform/Resolver.h"
#include "platform/Thread.h"

namespace ov {

namespace {

// What a worker holds; released in this order at the end of its body, the ticket last, so
// that nothing of the worker touches its record or the manager once the ticket is gone.
struct Worker {
  std::shared_ptr<ResolveHostNameParams> record;
  ResolveHostNameParams::Lookup lookup;
  TThreadRegistry::TTicket ticket;
};

}  // namespace

int ResolveHostNameParams::SystemLookup(const std::string& host,
                                        std::vector<uint32_t>& addresses) {
  return platform::ResolveIPv4Addresses(host, addresses);
}

std::shared_ptr<ResolveHostNameParams> ResolveHostNameParams::Create() {
  std::shared_ptr<ResolveHostNameParams> record(new ResolveHostNameParams());
  if (record->m_done.Open()) throw CreateEventFailed();
  return record;
}

bool ResolveHostNameParams::Start(const std::shared_ptr<ResolveHostNameParams>& record,
                                  Lookup lookup) {
  return Launch(record, std::move(lookup), TThreadRegistry::TTicket());
}

bool ResolveHostNameParams::Start(const std::shared_ptr<ResolveHostNameParams>& record,
                                  Lookup lookup, TThreadRegistry::TTicket ticket) {
  if (!ticket) {
    record->Finish(EAI_SYSTEM, 0);
    return false;
  }
  return Launch(record, std::move(lookup), std::move(ticket));
}

bool ResolveHostNameParams::Launch(const std::shared_ptr<ResolveHostNameParams>& record,
                                   Lookup lookup, TThreadRegistry::TTicket ticket) {
  auto worker = std::make_shared<Worker>();
  worker->record = record;
  worker->lookup = std::move(lookup);
  worker->ticket = std::move(ticket);
  auto* thread = new platform::Thread("ssh name look-up", [worker] {
    worker->record->Run(worker->lookup);
    worker->record.reset();
    worker->lookup = nullptr;
    worker->ticket.Release();
  });
  thread->SetAutoDelete(true);
  if (thread->Start() != 0) {
    delete thread;
    worker->ticket.Release();
    record->Finish(EAI_SYSTEM, 0);
    return false;
  }
  return true;
}

void ResolveHostNameParams::Run(const Lookup& lookup) {
  std::vector<uint32_t> addresses;
  const int code = lookup(hostName, addresses);
  if (code != 0) {
    Finish(code, 0);
  } else if (addresses.empty()) {
    Finish(EAI_NONAME, 0);
  } else {
    Finish(0, addresses[pick % addresses.size()]);
  }
}

void ResolveHostNameParams::Finish(int error, uint32_t address) {
  m_address.store(address, std::memory_order_relaxed);
  m_error.store(error, std::memory_order_release);
  m_finished.store(true, std::memory_order_release);
  m_done.Set();
}

}  // namespace ov
