# Batched compilation of the libraries and test executables (OV_UNITY).
#
# Most of a unit's compile time goes to parsing the standard and project headers it includes;
# compiled OV_UNITY_BATCH sources at a time, a target parses them once per batch, which more
# than halves the CPU a cold build needs (the ASan tree's platform and foundation libraries
# and foundation tests: 400 s -> 207 s). Sources of one batch share one translation unit, so
# two of them must not define the same name at file scope (in an anonymous namespace or
# static). A source that does is listed below and compiled on its own; when a new source
# breaks a batch with a "redefinition" error, add it here (or give the name a unique spelling).
# A source of a static library that needs more than the library's own dependencies (as
# testing/TFakeAgentContext.cpp needs core) is listed too: batched, it would be linked into
# every executable that uses any of its neighbours.
# A source compiled a second time into another target (the fuzz targets' one-round password
# hash) is listed as well: batched, its neighbours would pull the library's copy in beside it.
# So is a source whose class holds a member of a type from its anonymous namespace: gcc
# treats a batched source as a header and refuses it (-Wsubobject-linkage).
# On by default: every build of ./run.sh and ./test.sh batches (the optimized build with gcc
# took 709 -> 294 CPU s for platform, foundation and core cold). A source that leans on a
# batch neighbour's includes builds all the same, so a missing include shows only with
# -DOV_UNITY=OFF or when the batches shift; name what a source uses in its own includes.
# Batches of 8, not more: in the optimized clang build, batches of 16 took more CPU cold (the
# program's libraries 354 -> 375 s, the tests of six libraries 201 -> 236 s), and at least a dozen
# sources would have clashed with a neighbour.

# Paths relative to the repository root.
set(OV_UNITY_ALONE
  src/actions/THostControlExecutor_test.cpp
  src/actions/TMailExecutor_test.cpp
  src/actions/TNetworkJobExecutorPeer_test.cpp
  src/actions/TPageGateExecutor_test.cpp
  src/actions/TSchedulePageValues.cpp
  src/actions/TSmsExecutor_test.cpp
  src/agents/THostResourcePlugin_peer_test.cpp
  src/agents/TMemorySwapPeer_test.cpp
  src/agents/TSSH2Plugin_peer_test.cpp
  src/agents/TSSH2ScriptPlugin_peer_test.cpp
  src/app/OrvantaNotificationsEndToEnd_test.cpp
  src/app/TAppReports_test.cpp
  src/clients/TSnmpManager_test.cpp
  src/clients/TWinHttpClient.cpp
  src/clients/perf/TPerfDataReader_test.cpp
  src/clients/ssh/Channel_test.cpp
  src/clients/ssh/ManagerChannels.cpp
  src/clients/ssh/TSshExecSession.cpp
  src/core/TCLCmd.cpp
  src/core/TOperator.cpp
  src/core/TOperatorGroup.cpp
  src/core/TPasswordHash.cpp
  src/core/TTavrixLogODBC.cpp
  src/core/TTavrixObject.cpp
  src/core/TTavrixPluginCharts.cpp
  src/core/TTavrixPluginForm.cpp
  src/core/TTavrixPluginForm_test.cpp
  src/core/TTavrixSyslogClient.cpp
  src/statistics/CReportThreadBuild_test.cpp
  src/statistics/GoldenCharts.cpp
  src/statistics/StatisticsTestRoad_test.cpp
  src/statistics/TGraphRenderer_test.cpp
  src/statistics/TGraphSeries_test.cpp
  src/statistics/TStatisticsCollection_test.cpp
  src/statistics/TStatisticsDatabase_test.cpp
  src/statistics/TStatisticsFiles_test.cpp
  src/statistics/TStatisticsFlush_test.cpp
  src/statistics/TStatisticsReadRange_test.cpp
  src/statistics/TStatisticsRecordManager_test.cpp
  src/testing/TFakeAgentContext.cpp
  src/web/THttpRouterLogin.cpp
  src/web/THttpRouter_test.cpp
  src/web/TLoginThrottle_test.cpp
  src/web/pages/objects/TObjectModuleNetworks.cpp
  src/web/pages/objects/TObjectModuleNetworks_test.cpp
  src/web/pages/objects/TObjectModuleNoc_test.cpp
  src/web/pages/objects/TObjectModuleObjects.cpp
  src/web/pages/objects/TObjectModuleObjects_test.cpp
  src/web/pages/objects/TObjectModuleOperations.cpp
  src/web/pages/objects/TObjectModuleOperations_test.cpp
  src/web/pages/objects/TObjectModule_test.cpp
  src/web/pages/objects/TObjectPagesAgents.cpp
  src/web/pages/objects/TObjectPagesAgents_test.cpp
  src/web/pages/objects/TObjectPagesDefaults.cpp
  src/web/pages/objects/TObjectPagesHome.cpp
  src/web/pages/objects/TObjectPagesHome_test.cpp
  src/web/pages/objects/TObjectPagesImport_test.cpp
  src/web/pages/objects/TObjectPagesNetworks.cpp
  src/web/pages/objects/TObjectPagesNetworks_test.cpp
  src/web/pages/objects/TObjectPagesNoc_test.cpp
  src/web/pages/objects/TObjectPagesObjects.cpp
  src/web/pages/objects/TObjectPagesObjects_test.cpp
  src/web/pages/settings/TSettingsModuleDependencyTrees_test.cpp
  src/web/pages/settings/TSettingsPagesActions.cpp
  src/web/pages/settings/TSettingsPagesDependencyTrees.cpp
  src/web/pages/settings/TSettingsPagesProgram.cpp
  src/web/pages/settings/TSettingsModuleSchedules.cpp
  src/web/pages/settings/TSettingsPagesSchedules.cpp
  src/web/pages/settings/TSettingsPagesSchedules_test.cpp
)

function(ov_unity target)
  if(NOT OV_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OV_UNITY_BATCH})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
    if(path IN_LIST OV_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
