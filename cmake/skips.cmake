# Tests that cannot prove anything on this machine are registered all the same, as skips that
# name the capability they lack (scripts/capabilities.txt), so that ctest lists them as skipped
# with their reason and VEK_REQUIRE can make them fail.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/capabilities.txt vek_capability_lines REGEX "^[a-z0-9-]+ ")
set(VEK_CAPABILITIES "")
foreach(line ${vek_capability_lines})
  string(REGEX REPLACE " .*" "" name "${line}")
  list(APPEND VEK_CAPABILITIES ${name})
endforeach()
set(VEK_SKIP_SH ${PROJECT_SOURCE_DIR}/scripts/skip.sh)

# vek_add_skipped_test(NAME CAPABILITY REASON): the test NAME, which this machine cannot run.
function(vek_add_skipped_test name capability reason)
  add_test(NAME ${name} COMMAND bash ${VEK_SKIP_SH} skip ${capability} ${name} "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# The GoogleTest side of the same (tests/skip.hpp).
function(vek_link_skip target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/skip.cpp)
  list(JOIN VEK_CAPABILITIES "," joined)
  target_compile_definitions(${target} PRIVATE VEK_CAPABILITIES="${joined}")
endfunction()
