# release_version_test.cmake -- what release_version.cmake makes of sources
# of each kind: the release commit, commits after it, a change of the
# changelog that is not a release, a source that is not a git checkout, a
# shallow clone without the release, and a changelog without the heading of
# its version.
#
# cmake -DWORK=dir -P release_version_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/release_version.cmake)
file(REMOVE_RECURSE ${WORK})
find_package(Git REQUIRED)
set(problems "")

# A repository of its own, whatever the user's git settings.
set(ENV{GIT_CONFIG_GLOBAL} /dev/null)
set(ENV{GIT_CONFIG_NOSYSTEM} 1)
set(git ${GIT_EXECUTABLE} -c user.name=dtsconv -c user.email=dtsconv@invalid -c init.defaultBranch=main)
set(repository ${WORK}/repository)
file(MAKE_DIRECTORY ${repository})
execute_process(COMMAND ${git} init -q WORKING_DIRECTORY ${repository} COMMAND_ERROR_IS_FATAL ANY)

# commit(MESSAGE [FILE=TEXT]...): a commit that writes each FILE.
function(commit message)
  foreach(change IN LISTS ARGN)
    string(FIND "${change}" "=" at)
    string(SUBSTRING "${change}" 0 ${at} file)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${change}" ${at} -1 text)
    file(WRITE ${repository}/${file} "${text}")
  endforeach()
  execute_process(COMMAND ${git} add -A WORKING_DIRECTORY ${repository} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${git} commit -q --allow-empty -m ${message} WORKING_DIRECTORY ${repository}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# expect(NAME SOURCE VERSION TEXT PRERELEASE COMMIT): what a build of SOURCE
# whose project(VERSION) is VERSION calls itself. COMMIT "head" is SOURCE's
# HEAD, whose first 12 digits stand for HASH in TEXT.
function(expect name source version text prerelease commit)
  if(commit STREQUAL "head")
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${source}
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(SUBSTRING ${commit} 0 12 short)
    string(REPLACE HASH ${short} text ${text})
  endif()
  dts_build_version(${source} ${version})
  set(got "${DTS_VERSION_TEXT} ${DTS_VERSION} ${DTS_PRERELEASE} ${DTS_SOURCE_COMMIT}")
  string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" numbers ${text})
  if(NOT got STREQUAL "${text} ${numbers} ${prerelease} ${commit}")
    string(APPEND problems "${name}: ${got}, not ${text} ${numbers} ${prerelease} ${commit}\n")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()

set(older "## [1.0.0] - 2026-12-22\n\n- The first release.\n")
set(released "# Changelog\n\n## [Unreleased]\n\n## [1.1.0] - 2026-12-24\n\n- One thing.\n\n${older}")
commit("release 1.0.0" "CHANGELOG.md=# Changelog\n\n## [Unreleased]\n\n${older}"
       "CMakeLists.txt=project(p VERSION 1.0.0)\n")
expect(first_release ${repository} 1.0.0 1.0.0 FALSE head)
commit("a change" "CHANGELOG.md=# Changelog\n\n## [Unreleased]\n\n- One thing.\n\n${older}")
expect(after_the_first ${repository} 1.0.0 1.1.0-dev.1+gHASH TRUE head)
# The two halves of a release, in two commits: the release is the second.
commit("heading of 1.1.0" "CHANGELOG.md=${released}")
expect(heading_alone ${repository} 1.0.0 1.1.0-dev.2+gHASH TRUE head)
commit("release 1.1.0" "CMakeLists.txt=project(p VERSION 1.1.0)\n")
expect(release ${repository} 1.1.0 1.1.0 FALSE head)
# A date put right, or an entry, is not a release.
commit("a date put right" "CHANGELOG.md=# Changelog\n\n## [Unreleased]\n\n## [1.1.0] - 2026-12-25\n\n- One thing.\n\n${older}")
commit("a fix" "CHANGELOG.md=# Changelog\n\n## [Unreleased]\n\n- A fix.\n\n## [1.1.0] - 2026-12-25\n\n- One thing.\n\n${older}")
expect(between_releases ${repository} 1.1.0 1.2.0-dev.2+gHASH TRUE head)
commit("nothing but a commit")
expect(one_more ${repository} 1.1.0 1.2.0-dev.3+gHASH TRUE head)

# A folder without git metadata, and a shallow clone that lacks the release.
file(MAKE_DIRECTORY ${WORK}/unpacked)
expect(no_git ${WORK}/unpacked 1.1.0 1.2.0-dev+unknown TRUE unknown)
execute_process(COMMAND ${git} clone -q --depth 1 file://${repository} ${WORK}/shallow
                COMMAND_ERROR_IS_FATAL ANY)
expect(shallow ${WORK}/shallow 1.1.0 1.2.0-dev+gHASH TRUE head)
# A shallow clone deep enough to hold both halves of the release and
# their parents, at the release commit.
execute_process(COMMAND ${git} clone -q --depth 6 file://${repository} ${WORK}/shallow-release
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${git} checkout -q HEAD~3 WORKING_DIRECTORY ${WORK}/shallow-release
                COMMAND_ERROR_IS_FATAL ANY)
expect(shallow_release ${WORK}/shallow-release 1.1.0 1.1.0 FALSE head)

# A build of a version that CHANGELOG.md does not date fails.
file(WRITE ${WORK}/dated.md "${released}")
dts_release_version(${WORK}/dated.md 1.1.0)
if(NOT DTS_RELEASE_DATE STREQUAL "2026-12-24")
  string(APPEND problems "the date of 1.1.0 read as ${DTS_RELEASE_DATE}\n")
endif()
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
message(STATUS "releases, commits after them, a source without git, shallow clones and an undated version, each as it should be")
