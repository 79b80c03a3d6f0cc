# release_version_test.cmake -- what dts_release_version makes of changelogs
# of each kind: a release, a build between releases, and one without the
# heading of its version.
#
# cmake -DWORK=dir -P release_version_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/release_version.cmake)
file(REMOVE_RECURSE ${WORK})
set(problems "")

# expect(NAME CHANGELOG-TEXT VERSION TEXT PRERELEASE DATE)
function(expect name changelog version text prerelease date)
  file(WRITE ${WORK}/${name}.md "${changelog}")
  dts_release_version(${WORK}/${name}.md ${version})
  set(got "${DTS_VERSION_TEXT} ${DTS_PRERELEASE} ${DTS_RELEASE_DATE}")
  if(NOT got STREQUAL "${text} ${prerelease} ${date}")
    string(APPEND problems "${name}: ${got}, not ${text} ${prerelease} ${date}\n")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()

set(older "## [1.0.0] - 2026-12-22\n\n### Added\n\n- The first release.\n")
expect(release "# Changelog\n\n## [Unreleased]\n\n## [1.1.0] - 2026-12-24\n\n### Changed\n\n- One thing.\n\n${older}"
       1.1.0 1.1.0 FALSE 2026-12-24)
expect(no_unreleased_heading "# Changelog\n\n## [1.1.0] - 2026-12-24\n\n- One thing.\n\n${older}"
       1.1.0 1.1.0 FALSE 2026-12-24)
expect(between_releases "# Changelog\n\n## [Unreleased]\n\n### Fixed\n\n- A fix.\n\n## [1.1.0] - 2026-12-24\n\n- One thing.\n\n${older}"
       1.1.0 1.1.0+dev TRUE 2026-12-24)
# The version's own heading, not one that merely matches its digits.
expect(older_version "# Changelog\n\n## [Unreleased]\n\n- A change.\n\n## [1.1.0] - 2026-12-24\n\n${older}"
       1.0.0 1.0.0+dev TRUE 2026-12-22)

# A build of a version that CHANGELOG.md does not date fails.
file(WRITE ${WORK}/undated.md "# Changelog\n\n## [Unreleased]\n\n- A change.\n\n${older}")
file(WRITE ${WORK}/undated.cmake "include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/release_version.cmake)
dts_release_version(${WORK}/undated.md 1.1.0)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/undated.cmake RESULT_VARIABLE status ERROR_VARIABLE errors)
# CMake wraps a message's lines where the path it names makes them long.
string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
if(status EQUAL 0 OR NOT errors MATCHES "has no heading `## \\[1\\.1\\.0\\] - YYYY-MM-DD`")
  string(APPEND problems "a version without its heading was accepted (${status}): ${errors}\n")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "a release, a build between releases and an undated version, each as it should be")
