#include "web/pages/operators/TTipList.h"

#include <chrono>
#include <random>
#include <string_view>

#include "core/IPageContext.h"
#include "core/TInitSettings.h"
#include "foundation/Escaping.h"
#include "platform/Clock.h"

namespace ov {

namespace {

// Texts start with a blank and a tab, as the page has always received them (white space in
// HTML).
#define OV_TIP(text) " \t" text

constexpr const char* kSettingsLink = "<a href=\"settings.tavrix.xsi\">Click here</a>"
                                      " to open the program settings page";

struct TBuiltInTip {
  const char* title;
  const char* text;
  const char* link;  // null: none
};

const TBuiltInTip kTips[] = {
    {"Welcome to Orvanta",
     OV_TIP("Welcome to Orvanta. The Help menu opens the online documentation, which you can "
            "also search for a word.\t"),
     "<a href=\"doc/index.htm\" target=\"_doc\">Click here</a> to open documentation"},
    {"Program settings",
     OV_TIP("The program settings page holds the notification settings (mail server, message "
            "texts) and where the system log is written.\t"),
     kSettingsLink},
    {"Operators",
     OV_TIP("Operators log in to the web interface and receive notifications. Put operators "
            "into operator groups to decide who is told about which objects.\t"),
     "<a href=\"operator.list.xsi\">Click here</a> to open the operator list page"},
    {"Operator groups",
     OV_TIP("An operator group can contain one or more operators, an operator can be designated "
            "as group manager. The group manager will receive notifications if no other "
            "operator is on duty.\t"),
     "<a href=\"group.list.xsi\">Click here</a> to open the operator group page"},
    {"Operator groups",
     OV_TIP("Every object belongs to an operator group: the operators of that group receive "
            "the notifications of its agents.\t"),
     "<a href=\"group.list.xsi\">Click here</a> to open the operator group page"},
    {"Objects",
     OV_TIP("An object is a monitored host with its address. Add agents to an object to test "
            "its services and resources.\t"),
     "<a href=\"object.list.xsi\">Click here</a> to open the object list page"},
    {"Action list",
     OV_TIP("An action list says what happens when an agent enters alarm state and when it "
            "is ok again: mail, SMS, commands and more, escalating while the alarm lasts.\t"),
     "<a href=\"settings.actionlist.xsi\">Click here</a> to open the action list page"},
    {"Schedules",
     OV_TIP("Schedules describe work hours for operators on duty, maintenance windows for "
            "objects and the times of scheduled events.\t"),
     "<a href=\"settings.schedule_list.xsi\">Click here</a> to open the schedule page"},
    {"Global changes",
     OV_TIP("Global changes set one value on many objects or agents at once, for example the "
            "test interval of every agent of a kind.\t"),
     "<a href=\"settings.globalchange.xsi\">Click here</a> to open the global changes page"},
    {"Agents",
     OV_TIP("The event log agent reports new events that match its filters. This build has no "
            "Windows event log: the agent reads the server's own local event store.\t"),
     nullptr},
    {"Login notice",
     OV_TIP("A login notice can be shown on the login page, for example a legal notice or the "
            "name of the site.\t"),
     kSettingsLink},
    {"Restricted access",
     OV_TIP("Access to the web interface can be restricted to ranges of IP addresses; "
            "requests from 127.0.0.1 are always admitted.\t"),
     kSettingsLink},
    {"Actions",
     OV_TIP("The SSH2 command action runs a command on a remote host, for example to restart "
            "a service when its agent enters alarm state.\t"),
     nullptr},
    {"Restricted access",
     OV_TIP("An operator with the own objects right sees only the objects of his operator "
            "groups, with their agents and log lines.\t"),
     "<a href=\"operator.list.xsi\">Click here</a> to open the operator page"},
    {"Getting started guide",
     OV_TIP("The getting started chapter of the documentation walks through a first setup, "
            "from the first object to the first notification.\t"),
     "<a href=\"doc.xsi?docpage=173.htm\" target=\"_doc\">Click here</a> to open the "
     "getting started guide"},
    {"Agents",
     OV_TIP("Unix hosts are tested over SSH2 or Telnet: CPU load, free memory, disk space, "
            "processes and files.\t"),
     nullptr},
    {"Windows machines",
     OV_TIP("Monitoring Windows machines needs an account with rights on them. This build "
            "runs on Linux: it tests Windows hosts through their network services.\t"),
     "<a href=\"doc.xsi?docpage=171.htm\" target=\"_doc\">Read more here</a> in the planning "
     "chapter."},
    {"Operators",
     OV_TIP("The last operator with the right to create operators cannot be deleted, and "
            "neither can the operator who is logged in.\t"),
     nullptr},
    {"OVT",
     OV_TIP("Another Orvanta server can be monitored with the agent made for it, so a remote "
            "installation reports its state to this one.\t"),
     nullptr},
    {"Agents",
     OV_TIP("The syslog agent needs the internal syslog server, which is switched on in the "
            "program settings.\t"),
     kSettingsLink},
    {"Agents", OV_TIP("The RDP agent can monitor Windows terminal servers."), nullptr},
    {"Agents",
     OV_TIP("The ICA agent tests that a Citrix server answers on its ICA port.\t"), nullptr},
    {"Agents",
     OV_TIP("The HTTP agent fetches a page and can check its links, search it for a text and "
            "report when it changes.\t"),
     nullptr},
    {"Action",
     OV_TIP("The Wake On LAN action sends the magic packet that starts a machine whose "
            "network card supports it.\t"),
     nullptr},
    {"Logging",
     OV_TIP("The system log is written to an XML file and can also go to a syslog host, an "
            "ODBC table and the event log store of this build.\t"),
     kSettingsLink},
    {"Notifications",
     OV_TIP("The texts of alarm, ok and acknowledgement messages can be changed, with "
            "placeholders for the object, the agent and the last error.\t"),
     kSettingsLink},
    {"Alternate email server",
     OV_TIP("A secondary mail server takes the notifications when the first one does not "
            "accept them.\t"),
     kSettingsLink},
    {"Information",
     OV_TIP("The information button of each page opens the help for that page.\t"), nullptr},
    {"Information",
     OV_TIP("You can change the default web server port by editing the init.cfg file. The "
            "change will take effect after the next restart of the OVT service."),
     nullptr},
    {"Information",
     OV_TIP("The history bar at the top of the page leads back to the last pages you "
            "visited.\t"),
     nullptr},
    {"Objects",
     OV_TIP("A deactivated object is not tested and sends no notifications; activate it again "
            "from its information page.\t"),
     nullptr},
    {"Agents",
     OV_TIP("A deactivated agent is not tested; its charts show a gap for the time it was "
            "off.\t"),
     nullptr},
    {"Agents",
     OV_TIP("The information page of an agent shows the last error message of its test.\t"),
     nullptr},
    {"PageGate",
     OV_TIP("PageGate reaches pagers and other devices: this build writes a poll file per "
            "recipient for the paging server, or sends it a mail.\t"),
     nullptr},
    {"Tip of the day",
     OV_TIP("You can switch the tip of the day off in My settings.\t"),
     "<a href=\"operator.mysettings.xsi\">Click here</a> to open the My settings page"},
    {"Information",
     OV_TIP("My settings holds your own information: password, mail address and SMS "
            "number.\t"),
     "<a href=\"operator.mysettings.xsi\">Click here</a> to open the My settings page"},
    {"Feedback", OV_TIP("Tell the maker what you think of Orvanta.\t"), "$feedback"},
    {"Get more out of Orvanta !",
     OV_TIP("How-to's and tutorials on the maker's web site show more ways to use Orvanta.\t"),
     "$tutorials"},
    {"Data extraction",
     OV_TIP("The data extraction interface hands agent states and statistics to other "
            "programs over HTTP.\t"),
     nullptr},
    {"Real time agent charts",
     "You can enable real time charts for each agent in the agent property page.", nullptr},
    {"NOC View",
     "The NOC view shows the state of every object on one screen for a wall display.",
     "<a href=\"object.noc.xsi\">Click here</a> to open the object NOC view page"},
    {"Settings database backup",
     "The settings file is backed up automatically; the program settings say how often and "
     "how many backups are kept.",
     kSettingsLink},
    {"Trigger agent test",
     OV_TIP("The trigger agent test event of a schedule tests an agent at a set time.\t"),
     nullptr},
    {"Include real-time charts in alarm mail",
     OV_TIP("The %G placeholder in an alarm message puts the agent's charts into the mail.\t"),
     nullptr},
};

#undef OV_TIP

// Pages a tip links to that this server does not serve yet: such a tip is shown without its
// link, so that no tip leads to a page that answers 404. Whoever builds one of these pages
// takes its name out of this list.
constexpr std::string_view kPagesNotServedYet[] = {
    "doc/index.htm", "doc.xsi",
};

// The page a stored link's href names, without its query.
std::string_view LinkedPage(std::string_view link) {
  constexpr std::string_view kHref = "href=\"";
  const size_t start = link.find(kHref);
  if (start == std::string_view::npos) return {};
  std::string_view page = link.substr(start + kHref.size());
  return page.substr(0, page.find_first_of("\"?"));
}

bool LinksToAPageNotServedYet(std::string_view link) {
  const std::string_view page = LinkedPage(link);
  for (std::string_view missing : kPagesNotServedYet)
    if (page == missing) return true;
  return false;
}

// Only an absolute web address becomes a link: the value comes from init.cfg.
bool IsWebAddress(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

}  // namespace

void TTipList::LoadTips() {
  for (const TBuiltInTip& tip : kTips) AddTip(tip.title, tip.text, tip.link);
}

void TTipList::AddTip(const char* title, const char* text, const char* link) {
  TTip tip;
  tip.title = title;
  tip.text = text;
  if (link != nullptr) tip.link = link;
  m_tips.Add(std::move(tip));
}

TString TTipList::MakeLink(const TString& stored) const {
  const bool feedback = stored == kFeedbackLink;
  if (!feedback && stored != kTutorialsLink)
    return LinksToAPageNotServedYet(stored.View()) ? TString() : stored;
  if (m_context == nullptr) return TString();
  const TInitSettings& settings = m_context->GetInitSettings();
  const TString& url = feedback ? settings.GetTipFeedbackUrl() : settings.GetTipTutorialsUrl();
  if (!IsWebAddress(url.View())) return TString();
  return TString("<a href=\"") + HtmlEscape(url.View()) + "\" target=\"_blank\">Click here</a>" +
         (feedback ? " to send us your feedback" : " to see the tutorials");
}

bool TTipList::GetRandomTip(TTip& tip) const {
  if (m_tips.GetCount() == 0) return false;
  const platform::Clock& clock =
      m_context != nullptr ? m_context->GetClock() : platform::Clock::Real();
  const auto seconds = clock.SystemSeconds();
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(seconds));
  const TTip& picked = m_tips.GetAt(static_cast<int>(generator() % m_tips.GetCount()));
  tip.title = picked.title;
  tip.text = picked.text;
  tip.link = MakeLink(picked.link);
  return true;
}

}  // namespace ov
