#include "platform/SystemdUnit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ExecutablePath.h"

namespace ov::platform {
namespace {

class SystemdUnitTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ov-unit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf " + m_folder).c_str()), 0); }

  std::string WriteScript(const std::string& name, const std::string& body) {
    const std::string path = m_folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
    return path;
  }

  static ServiceUnitSettings Settings() {
    ServiceUnitSettings settings;
    settings.description = "Orvanta network monitor";
    settings.executable = "/opt/orvanta/bin/orvanta";
    settings.user = "monitor";
    settings.capabilities = {"CAP_NET_BIND_SERVICE", "CAP_NET_RAW"};
    settings.stopTimeout = std::chrono::seconds(65);
    return settings;
  }

  std::string m_folder;
};

TEST_F(SystemdUnitTest, UnitTextHoldsTheServiceSettings) {
  std::string text;
  ASSERT_FALSE(SystemdUnit::BuildUnitText(Settings(), text));
  EXPECT_EQ(text,
            "[Unit]\n"
            "Description=Orvanta network monitor\n"
            "Wants=network-online.target\n"
            "After=network-online.target\n"
            "\n[Service]\n"
            "Type=notify\n"
            "ExecStart=\"/opt/orvanta/bin/orvanta\"\n"
            "User=monitor\n"
            "AmbientCapabilities=CAP_NET_BIND_SERVICE CAP_NET_RAW\n"
            "TimeoutStopSec=65\n"
            "\n[Install]\n"
            "WantedBy=multi-user.target\n");
}

TEST_F(SystemdUnitTest, ValuesThatCouldChangeTheUnitAreRefusedOrEscaped) {
  static const struct {
    std::string user;
    std::string executable;
    bool accepted;
    std::string line;  // expected in the text when accepted
  } kCases[] = {
      {"", "/opt/orvanta/orvanta", true, "ExecStart=\"/opt/orvanta/orvanta\"\n[no user]"},
      {"svc.monitor-1", "/opt/orvanta/orvanta", true, "User=svc.monitor-1\n"},
      {"root\nExecStartPre=/bin/rm", "/opt/orvanta/orvanta", false, ""},
      {"a b", "/opt/orvanta/orvanta", false, ""},
      {"DOMAIN\\user", "/opt/orvanta/orvanta", false, ""},
      {"-rf", "/opt/orvanta/orvanta", false, ""},
      {"monitor", "relative/orvanta", false, ""},
      {"monitor", "/opt/or\nvanta", false, ""},
      {"monitor", "/opt/my \"monitor\" 100%/$HOME\\orvanta", true,
       "ExecStart=\"/opt/my \\\"monitor\\\" 100%%/$$HOME\\\\orvanta\"\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.user + " " + c.executable);
    ServiceUnitSettings settings = Settings();
    settings.user = c.user;
    settings.executable = c.executable;
    std::string text;
    const Error error = SystemdUnit::BuildUnitText(settings, text);
    EXPECT_EQ(!error, c.accepted) << error.Text();
    if (c.accepted) {
      const std::string line = c.line.substr(0, c.line.find("[no user]"));
      EXPECT_NE(text.find(line), std::string::npos) << text;
      if (c.user.empty()) {
        EXPECT_EQ(text.find("User="), std::string::npos);
      }
    }
  }
}

TEST_F(SystemdUnitTest, WrittenOnceWithMode0644AndRemoved) {
  SystemdUnit unit("orvanta", m_folder);
  EXPECT_EQ(unit.UnitName(), "orvanta.service");
  EXPECT_EQ(unit.UnitPath(), m_folder + "/orvanta.service");
  EXPECT_FALSE(unit.UnitFileExists());
  const mode_t old = umask(077);
  const Error written = unit.WriteUnitFile("[Unit]\n");
  umask(old);
  ASSERT_FALSE(written) << written.Text();
  EXPECT_TRUE(unit.UnitFileExists());
  struct stat st {};
  ASSERT_EQ(stat(unit.UnitPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  const Error again = unit.WriteUnitFile("[Unit]\n");
  ASSERT_TRUE(again);
  EXPECT_EQ(again.Code(), EEXIST);

  EXPECT_FALSE(unit.RemoveUnitFile());
  EXPECT_FALSE(unit.UnitFileExists());
  EXPECT_EQ(unit.RemoveUnitFile().Code(), ENOENT);
}

TEST_F(SystemdUnitTest, SystemdAcceptsTheUnit) {
  ServiceUnitSettings settings = Settings();
  ASSERT_FALSE(GetExecutablePath(settings.executable));  // verify wants an existing program
  settings.user = "daemon";
  std::string text;
  ASSERT_FALSE(SystemdUnit::BuildUnitText(settings, text));
  SystemdUnit unit("orvanta", m_folder);
  ASSERT_FALSE(unit.WriteUnitFile(text));

  ChildProcess verify;
  ASSERT_FALSE(verify.Start({"systemd-analyze", "verify", unit.UnitPath()}));
  verify.Wait();
  EXPECT_EQ(verify.ExitCode(), 0) << verify.ErrorOutput();
  // systemd ignores (and only warns about) lines it cannot parse; none may be ours.
  EXPECT_EQ(verify.ErrorOutput().find(unit.UnitPath()), std::string::npos) << verify.ErrorOutput();
  EXPECT_EQ(verify.ErrorOutput().find("orvanta.service"), std::string::npos) << verify.ErrorOutput();
}

TEST_F(SystemdUnitTest, SystemctlRunsWithAnArgumentVector) {
  const std::string log = m_folder + "/calls";
  const std::string stub = WriteScript(
      "systemctl",
      "for a in \"$@\"; do printf '[%s]' \"$a\" >> " + log + "; done; echo >> " + log + "\n"
      "case \"$1\" in\n"
      "  show) echo deactivating ;;\n"
      "  start) echo 'Failed to start orvanta.service: Unit orvanta.service not found.' >&2; exit 5 ;;\n"
      "esac\n");
  SystemdUnit unit("orvanta", m_folder, stub);
  std::string state;
  ASSERT_FALSE(unit.GetActiveState(state));
  EXPECT_EQ(state, "deactivating");
  const Error error = unit.Systemctl({"start", unit.UnitName()});
  ASSERT_TRUE(error);
  EXPECT_EQ(error.Code(), 5);
  EXPECT_NE(error.Text().find("Unit orvanta.service not found."), std::string::npos);
  EXPECT_FALSE(unit.Systemctl({"daemon-reload"}));

  std::ifstream in(log);
  std::stringstream calls;
  calls << in.rdbuf();
  EXPECT_EQ(calls.str(),
            "[show][--property=ActiveState][--value][orvanta.service]\n"
            "[start][orvanta.service]\n"
            "[daemon-reload]\n");
}

}  // namespace
}  // namespace ov::platform
