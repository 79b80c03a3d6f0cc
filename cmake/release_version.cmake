# release_version.cmake -- what a build calls itself: the release that
# project(VERSION) names, or a pre-release after it, from git.
#
# dts_release_version(CHANGELOG VERSION) sets in the caller's scope:
#   DTS_RELEASE_DATE  the date of the heading `## [VERSION] - YYYY-MM-DD`,
#                     the release that project(VERSION) names; a build
#                     without that heading fails.
#
# dts_build_version(SOURCE_DIR VERSION) sets in the caller's scope:
#   DTS_VERSION_TEXT  VERSION on the release commit; on any other commit
#                     NEXT-dev.N+gHASH, where NEXT is VERSION with its minor
#                     number raised and its patch number 0, N the number of
#                     commits since the release commit and HASH the first 12
#                     digits of the commit; NEXT-dev+unknown for a source
#                     that is not a git checkout, NEXT-dev+gHASH for a
#                     shallow clone that lacks the release commit;
#   DTS_VERSION       its numbers, MAJOR.MINOR.PATCH, without the rest;
#   DTS_PRERELEASE    FALSE on the release commit, TRUE otherwise;
#   DTS_SOURCE_COMMIT the full hash of the commit, or "unknown";
#   DTS_SOURCE_STATE  the files of git whose change may move the commit,
#                     for CMAKE_CONFIGURE_DEPENDS.
# The release commit is the newer of the commit that added CHANGELOG.md's
# heading `## [VERSION] - ` and the one that wrote `VERSION VERSION` into
# CMakeLists.txt: releasing does both. A pre-release sorts, as SemVer
# orders versions, after VERSION and before NEXT; the same commit always
# gives the same text. Changes that are not committed are not counted.
function(dts_release_version changelog version)
  file(READ ${changelog} text)
  string(REPLACE "." "\\." version_pattern ${version})
  if(NOT text MATCHES "\n## \\[${version_pattern}\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\n")
    message(FATAL_ERROR "${changelog} has no heading `## [${version}] - YYYY-MM-DD`")
  endif()
  set(DTS_RELEASE_DATE ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

function(dts_build_version source version)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" numbers ${version})
  if(NOT numbers)
    message(FATAL_ERROR "${version} is not MAJOR.MINOR.PATCH")
  endif()
  math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
  set(next ${CMAKE_MATCH_1}.${next_minor}.0)

  find_package(Git QUIET)
  set(commit unknown)
  set(state "")
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --verify -q HEAD^{commit}
                    WORKING_DIRECTORY ${source} RESULT_VARIABLE status
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A checkout of this source itself, not of a folder around it.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-prefix WORKING_DIRECTORY ${source}
                    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND head MATCHES "^[0-9a-f]+$" AND prefix STREQUAL "")
      set(commit ${head})
    endif()
  endif()

  if(commit STREQUAL "unknown")
    set(text ${next}-dev+unknown)
  else()
    # Commits since each half of the release; the fewer since the newer.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --is-shallow-repository
                    WORKING_DIRECTORY ${source} OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(distance "")
    set(lacks_release FALSE)
    foreach(pair "CHANGELOG.md=## [${version}] - " "CMakeLists.txt=VERSION ${version}")
      string(FIND "${pair}" "=" at)
      string(SUBSTRING "${pair}" 0 ${at} file)
      math(EXPR at "${at} + 1")
      string(SUBSTRING "${pair}" ${at} -1 needle)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%H -S${needle} HEAD -- ${file}
                      WORKING_DIRECTORY ${source} OUTPUT_VARIABLE made
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      if(made STREQUAL "")
        message(FATAL_ERROR "no commit of ${source} wrote `${needle}` into ${file}")
      endif()
      # In a shallow clone a commit without parents may only seem to add it.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --verify -q ${made}^
                      WORKING_DIRECTORY ${source} RESULT_VARIABLE orphan OUTPUT_QUIET ERROR_QUIET)
      if(orphan AND shallow STREQUAL "true")
        set(lacks_release TRUE)
        break()
      endif()
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count ${made}..HEAD
                      WORKING_DIRECTORY ${source} OUTPUT_VARIABLE count
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      if(distance STREQUAL "" OR count LESS distance)
        set(distance ${count})
      endif()
    endforeach()
    string(SUBSTRING ${commit} 0 12 short)
    if(lacks_release)
      message(WARNING "${source} is a shallow clone without the commit of release ${version}: "
                      "the version cannot count the commits since (git fetch --unshallow)")
      set(text ${next}-dev+g${short})
    elseif(distance EQUAL 0)
      set(text ${version})
    else()
      set(text ${next}-dev.${distance}+g${short})
    endif()

    # HEAD, its reflog and the branch it names: a commit, a checkout or a
    # reset changes one of them.
    execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD WORKING_DIRECTORY ${source}
                    OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(path HEAD logs/HEAD ${branch} packed-refs)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path ${path}
                      WORKING_DIRECTORY ${source} OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(EXISTS "${file}")
        list(APPEND state ${file})
      endif()
    endforeach()
  endif()

  string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" numbers ${text})
  set(DTS_VERSION_TEXT ${text} PARENT_SCOPE)
  set(DTS_VERSION ${numbers} PARENT_SCOPE)
  if(text STREQUAL version)
    set(DTS_PRERELEASE FALSE PARENT_SCOPE)
  else()
    set(DTS_PRERELEASE TRUE PARENT_SCOPE)
  endif()
  set(DTS_SOURCE_COMMIT ${commit} PARENT_SCOPE)
  set(DTS_SOURCE_STATE "${state}" PARENT_SCOPE)
endfunction()
