# release_version_test.cmake -- what release_version.cmake makes of sources
# of each kind: release commits, commits between releases, changes that are
# not committed, shallow clones, git archive tarballs, a source that names
# no commit, a packager's version, and the numbers below a release.
#
# cmake -DWORK=dir -P release_version_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/release_version.cmake)
file(REMOVE_RECURSE ${WORK})
find_package(Git REQUIRED)
set(problems "")

# A repository of its own, whatever the user's git settings, with commits
# made a day apart after 2026-12-20, 12:00 UTC.
set(ENV{GIT_CONFIG_GLOBAL} /dev/null)
set(ENV{GIT_CONFIG_NOSYSTEM} 1)
set(git ${GIT_EXECUTABLE} -c user.name=dtsconv -c user.email=dtsconv@invalid -c init.defaultBranch=main)
set(repository ${WORK}/repository)
file(MAKE_DIRECTORY ${repository}/cmake)
execute_process(COMMAND ${git} init -q WORKING_DIRECTORY ${repository} COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/../../.gitattributes DESTINATION ${repository})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/../../cmake/archived_commit.txt DESTINATION ${repository}/cmake)
set(day 1797768000)

# commit(MESSAGE [FILE=TEXT]...): a commit that writes each FILE.
function(commit message)
  foreach(change IN LISTS ARGN)
    string(FIND "${change}" "=" at)
    string(SUBSTRING "${change}" 0 ${at} file)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${change}" ${at} -1 text)
    file(WRITE ${repository}/${file} "${text}")
  endforeach()
  math(EXPR day "${day} + 86400")
  set(day ${day} PARENT_SCOPE)
  set(ENV{GIT_COMMITTER_DATE} "@${day} +0000")
  set(ENV{GIT_AUTHOR_DATE} "@${day} +0000")
  execute_process(COMMAND ${git} add -A WORKING_DIRECTORY ${repository} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${git} commit -q --allow-empty -m ${message} WORKING_DIRECTORY ${repository}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# expect(NAME SOURCE VERSION TEXT FILE_VERSION DATE COMMIT): what a build of
# SOURCE whose project(VERSION) is VERSION calls itself: its text, the
# numbers of its VERSIONINFO, the date of its ZIPs' files and its commit.
# COMMIT "head" is the repository's HEAD, whose first 12 digits stand for
# HASH in TEXT.
function(expect name source version text file_version date commit)
  if(commit STREQUAL "head")
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${repository}
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(SUBSTRING ${commit} 0 12 short)
    string(REPLACE HASH ${short} text ${text})
  endif()
  dts_build_version(${source} ${version})
  string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" numbers ${text})
  if(text MATCHES "^[0-9.]+(\\+.*)?$")
    set(prerelease FALSE)
  else()
    set(prerelease TRUE)
  endif()
  string(REPLACE "+" "-" package ${text})
  set(got "${DTS_VERSION_TEXT} ${DTS_VERSION} ${DTS_PRERELEASE} ${DTS_FILE_VERSION} ${DTS_RELEASE_DATE}"
          "${DTS_PACKAGE_VERSION} ${DTS_SOURCE_COMMIT}")
  set(wanted "${text} ${numbers} ${prerelease} ${file_version} ${date}" "${package} ${commit}")
  if(NOT got STREQUAL wanted)
    string(APPEND problems "${name}: ${got}\n  not ${wanted}\n")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()

# archive(NAME): a git archive tarball of HEAD, unpacked in WORK/NAME.
function(archive name)
  file(MAKE_DIRECTORY ${WORK}/${name})
  execute_process(COMMAND ${git} archive -o ${WORK}/${name}.tar HEAD WORKING_DIRECTORY ${repository}
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK}/${name}.tar WORKING_DIRECTORY ${WORK}/${name}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(v100 "## [1.0.0] - 2026-12-21\n\n- The first release.\n")
set(v110 "## [1.1.0] - 2026-12-24\n\n- One thing.\n\n${v100}")
commit("release 1.0.0" "CHANGELOG.md=# Changelog\n\n${v100}" "CMakeLists.txt=project(p VERSION 1.0.0)\n")
expect(release ${repository} 1.0.0 1.0.0 1.0.0.0 2026-12-21 head)
# Before the version is raised, the history says that HEAD is past the release.
commit("a change" "CHANGELOG.md=# Changelog\n\n## [Unreleased]\n\n- One thing.\n\n${v100}")
expect(after_release ${repository} 1.0.0 1.1.0-dev+gHASH 1.0.65535.65535 2026-12-22 head)
commit("towards 1.1.0" "CMakeLists.txt=project(p VERSION 1.1.0)\n")
expect(towards_next ${repository} 1.1.0 1.1.0-dev+gHASH 1.0.65535.65535 2026-12-23 head)
file(APPEND ${repository}/CMakeLists.txt "# an edit\n")
expect(modified ${repository} 1.1.0 1.1.0-dev+gHASH.modified 1.0.65535.65535 2026-12-23 head)
# A file that git does not track changes nothing.
execute_process(COMMAND ${git} checkout -q CMakeLists.txt WORKING_DIRECTORY ${repository} COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${repository}/untracked.txt "")
expect(untracked ${repository} 1.1.0 1.1.0-dev+gHASH 1.0.65535.65535 2026-12-23 head)
file(REMOVE ${repository}/untracked.txt)
archive(tarball_towards_next)
expect(tarball_towards_next ${WORK}/tarball_towards_next 1.1.0 1.1.0-dev+gHASH 1.0.65535.65535 2026-12-23 head)

commit("release 1.1.0" "CHANGELOG.md=# Changelog\n\n${v110}")
expect(second_release ${repository} 1.1.0 1.1.0 1.1.0.0 2026-12-24 head)
archive(tarball_release)
expect(tarball_release ${WORK}/tarball_release 1.1.0 1.1.0 1.1.0.0 2026-12-24 head)
execute_process(COMMAND ${git} clone -q --depth 1 file://${repository} ${WORK}/shallow_release
                COMMAND_ERROR_IS_FATAL ANY)
expect(shallow_release ${WORK}/shallow_release 1.1.0 1.1.0 1.1.0.0 2026-12-24 head)
execute_process(COMMAND ${git} clone -q file://${repository} ${WORK}/full_release COMMAND_ERROR_IS_FATAL ANY)
expect(full_release ${WORK}/full_release 1.1.0 1.1.0 1.1.0.0 2026-12-24 head)
# A release with a change that is not committed is no longer that release.
file(APPEND ${WORK}/shallow_release/CHANGELOG.md "\n")
expect(modified_release ${WORK}/shallow_release 1.1.0 1.2.0-dev+gHASH.modified 1.1.65535.65535 2026-12-24 head)
# A packager says what they build.
set(DTSCONV_BUILD_VERSION 1.1.0+distro.2)
expect(packager ${WORK}/tarball_release 1.1.0 1.1.0+distro.2 1.1.0.0 2026-12-24 head)
set(DTSCONV_BUILD_VERSION "")

commit("towards 1.2.0" "CMakeLists.txt=project(p VERSION 1.2.0)\n"
       "CHANGELOG.md=# Changelog\n\n## [Unreleased]\n\n${v110}")
execute_process(COMMAND ${git} clone -q --depth 1 file://${repository} ${WORK}/shallow_next
                COMMAND_ERROR_IS_FATAL ANY)
expect(shallow_next ${WORK}/shallow_next 1.2.0 1.2.0-dev+gHASH 1.1.65535.65535 2026-12-25 head)
# A source that names no commit: dated by the newest release.
file(COPY ${repository}/CHANGELOG.md DESTINATION ${WORK}/no_commit)
expect(no_commit ${WORK}/no_commit 1.2.0 1.2.0-dev+unknown 1.1.65535.65535 2026-12-24 unknown)

# The greatest version below each release, for a pre-release's numbers.
foreach(pair 1.3.0=1.2.65535.65535 1.3.2=1.3.1.65535 2.0.0=1.65535.65535.65535)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 release)
  list(GET pair 1 wanted)
  dts_version_below(${release} below)
  if(NOT below STREQUAL wanted)
    string(APPEND problems "below ${release}: ${below}, not ${wanted}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "releases, commits between them, changes not committed, shallow clones, tarballs, "
               "a source without a commit, a packager's version and the numbers below a release, each as it should be")
