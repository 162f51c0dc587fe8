// Process entry of the Orvanta server. For now it only explains its command line; the
// service host and the central manager are wired in here as they are built.
#include <cstdio>

namespace {

const char kUsage[] =
    "Orvanta network monitor\n"
    "usage: orvanta [-d | -f | -i [-l account] | -u | -s | -e]\n"
    "  -d  run in this console (Ctrl+C stops it)\n"
    "  -f  run in this process without a console\n"
    "  -i  install the systemd service (-l: the account it runs under)\n"
    "  -u  remove the systemd service\n"
    "  -s  start the installed service\n"
    "  -e  stop the installed service\n"
    "  without a switch the process runs as the service itself\n";

}  // namespace

int main() {
  std::fputs(kUsage, stdout);
  return 0;
}
