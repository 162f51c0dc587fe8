#include "core/TTavrixService.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/TTavrixLogODBC.h"
#include "foundation/CaughtException.h"
#include "platform/FileSystem.h"
#include "platform/OdbcConnection.h"

namespace ov {

namespace {

// The server runs without root where it can; these let it take the low syslog and trap ports
// and send ICMP through raw sockets.
const char* const kCapabilities[] = {"CAP_NET_BIND_SERVICE", "CAP_NET_RAW"};

}  // namespace

TTavrixService::TTavrixService(TServiceCoreFactory coreFactory, TOptions options)
    : TServiceHost("Orvanta", "Orvanta", std::move(options)), m_coreFactory(std::move(coreFactory)) {
  SetCapabilities({std::begin(kCapabilities), std::end(kCapabilities)});
  const std::string& root = GetOptions().rootFolder;
  if (chdir(root.c_str()) != 0) {
    std::fprintf(stderr, "chdir %s: %s\n", root.c_str(), std::strerror(errno));
  }
}

void TTavrixService::UseRootOdbcConfig() {
  // The ODBC log and the ODBC agents look data sources up in the root folder's odbc.ini. The
  // driver manager learns the folder from the environment, which changes here, before the
  // manager's threads run; the log later finds it set to the same folder and leaves it.
  std::string folder;
  if (platform::Error e = platform::FileSystem::Real().CurrentDirectory(folder)) {
    ReportEvent(TString::Formatted("Cannot prepare the ODBC configuration: %s", e.Text().c_str()),
                platform::EventType::kError);
    return;
  }
  if (platform::Error e = platform::UseOdbcConfigFolder(
          folder, folder + "/" + TTavrixLogODBC::kDefaultDatabaseFile)) {
    ReportEvent(TString::Formatted("Cannot prepare the ODBC configuration: %s", e.Text().c_str()),
                platform::EventType::kError);
  }
}

TTavrixService::~TTavrixService() {
  // Run always destroys its manager; this only covers a Run that never returned normally.
  m_core.reset();
}

void TTavrixService::Run(int, char**) {
  SetStatus(TState::kStartPending, 3000);
  SetStatus(TState::kRunning, 3000);
  UseRootOdbcConfig();

  bool started = false;
  if (m_coreFactory) {
    try {
      m_core = m_coreFactory(*this);
      m_hasCore.store(m_core != nullptr);
    } catch (const std::exception& e) {
      ReportEvent(TString::Formatted("Unable to create the central manager - %s", e.what()),
                  platform::EventType::kError);
    } catch (...) {
      LogCaughtException("creating the central manager", [this](const TString& line) {
        ReportEvent(line, platform::EventType::kError);
      });
      ReportEvent("Unable to create the central manager", platform::EventType::kError);
    }
  }
  if (m_core) {
    try {
      started = m_core->Start();
    } catch (const std::exception& e) {
      ReportEvent(TString::Formatted("Start-up failed - %s", e.what()), platform::EventType::kError);
    } catch (...) {
      LogCaughtException("the start", [this](const TString& line) {
        ReportEvent(line, platform::EventType::kError);
      });
      ReportEvent("Start-up failed", platform::EventType::kError);
    }
  }

  // Without a manager the service idles until stopped; with one whose start failed it ends.
  if (started || !m_coreFactory) {
    // No window messages to pump on Linux, so the loop is a plain wait for the stop control.
    m_stopEvent.Wait();
  }

  if (m_core) {
    try {
      m_core->Shutdown();
    } catch (const std::exception& e) {
      ReportEvent(TString::Formatted("Shutdown failed - %s", e.what()), platform::EventType::kError);
    } catch (...) {
      LogCaughtException("the shutdown", [this](const TString& line) {
        ReportEvent(line, platform::EventType::kError);
      });
      ReportEvent("Shutdown failed", platform::EventType::kError);
    }
    if (m_core->HasAbandonedThreads()) {
      // A test that hung was given up and may still run on the model: the settings and the
      // log are written, so the process ends here instead of destroying the model under it.
      SetStatus(TState::kStopped, 0);
      std::fflush(nullptr);
      ::_exit(0);
    }
    m_core.reset();
    m_hasCore.store(false);
  }
}

void TTavrixService::Stop() {
  SetStatus(TState::kStopPending, 65000);
  m_stopEvent.Set();
}

void TTavrixService::Shutdown() { m_stopEvent.Set(); }

}  // namespace ov
