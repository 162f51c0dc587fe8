// Renders an object-list-like page: a 1,000-row loop whose body holds a nested IF/ELSE, a
// few values per row, page values outside the loop and an include for the page frame.
// Reports rows rendered per second.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/TMemoryTemplateSource.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"

namespace {

constexpr int kRows = 1000;

const char kPage[] =
    "<TMPL_INCLUDE NAME=header.xsi>\n"
    "<table class=\"list\"><caption><TMPL_VAR NAME=$CURRENTUSER></caption>\n"
    "<TMPL_LOOP NAME=lAgents>"
    "<tr><td class=\"status\"><img src=\"img/<TMPL_VAR NAME=status_icon>\" "
    "alt=\"<TMPL_VAR NAME=status_title>\"></td>"
    "<td><a href=\"agent.info.xsi?agentid=<TMPL_VAR NAME=agentid>\" "
    "title=\"<TMPL_VAR NAME=name>\"><TMPL_VAR NAME=name></a></td>"
    "<td class=\"num\"><TMPL_VAR NAME=interval></td>"
    "<td><TMPL_IF NAME=alarm><span class=\"alarm\">Alarm</span><TMPL_ELSE>"
    "<TMPL_IF NAME=active>Ok<TMPL_ELSE>inactive</TMPL_IF></TMPL_IF></td></tr>\n"
    "</TMPL_LOOP>"
    "</table>\n<TMPL_IF NAME=$IS_TAVRIX_ADMIN><a href=\"object.add.xsi\">Add</a></TMPL_IF>\n";

void BM_RenderThousandRowLoop(benchmark::State& state) {
  ov::TMemoryTemplateSource store;
  store.Add("ENG", "header.xsi",
            "<!DOCTYPE html><html><head><title>Orvanta</title></head><body><div class=\"top\">"
            "<TMPL_VAR NAME=$CURRENTUSER></div>");
  ov::TTemplateParams params;
  params.AddValue("$CURRENTUSER", "admin");
  params.AddValue("$IS_TAVRIX_ADMIN", 1);
  ov::TTemplateVariable* loop = params.AddLoop("lAgents");
  for (int i = 0; i < kRows; ++i) {
    ov::TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("agentid", 1000 + i);
    row->AddValue("name", "Agent <" + std::to_string(i) + "> on host-" + std::to_string(i % 37));
    row->AddValue("status_icon", i % 7 == 0 ? "alarm.gif" : "ok.gif");
    row->AddValue("status_title", i % 7 == 0 ? "Status: Alarm" : "Status: Ok");
    row->AddValue("interval", 60 + i % 5);
    if (i % 7 == 0) row->AddValue("alarm", 1);
    if (i % 3 != 0) row->AddValue("active", 1);
  }

  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    params.Process(kPage, &store, "ENG", out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows,
                                                benchmark::Counter::kIsRate);
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderThousandRowLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
