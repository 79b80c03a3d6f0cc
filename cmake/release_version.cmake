# release_version.cmake -- what a build calls itself: the release that
# project(VERSION) names, or a pre-release, from the source alone, so that a
# full clone, a shallow clone and a `git archive` tarball agree.
#
# dts_build_version(SOURCE_DIR VERSION) sets in the caller's scope:
#   DTS_VERSION_TEXT   the SemVer text: VERSION for the release, else
#                      BASE-dev+gHASH (HASH the commit's first 12 digits),
#                      BASE-dev+gHASH.modified for a tree with changes that
#                      are not committed, BASE-dev+unknown for a source
#                      that names no commit;
#   DTS_VERSION        its numbers, MAJOR.MINOR.PATCH;
#   DTS_FILE_VERSION   four numbers that sort as the text does: VERSION.0
#                      for the release; for a pre-release those of the
#                      greatest version below BASE (dts_version_below);
#   DTS_PACKAGE_VERSION the text with "-" for "+", for file names;
#   DTS_PRERELEASE     FALSE for the release, TRUE otherwise;
#   DTS_SOURCE_COMMIT  the full hash of the commit, or "unknown";
#   DTS_SOURCE_MODIFIED TRUE where git sees tracked files changed;
#   DTS_RELEASE_DATE   the date of the files in the ZIPs: the release's
#                      heading, else the commit's day (UTC), else the newest
#                      heading of CHANGELOG.md;
#   DTS_SOURCE_STATE   the files whose change may change all this, for
#                      CMAKE_CONFIGURE_DEPENDS.
#
# The rule: VERSION is the release that the source is or leads to. The
# source is that release when CHANGELOG.md dates it (`## [VERSION] - DATE`)
# and git sees no change that is not committed. Its history, where a clone
# holds it, must agree: if the commit that dated it is an ancestor of HEAD
# other than HEAD, the source lies after the release, and BASE is the next
# minor version. Else BASE is VERSION. The commit comes from git, or in a
# tarball from cmake/archived_commit.txt, which `git archive` fills in
# (export-subst in .gitattributes). The cache variable DTSCONV_BUILD_VERSION
# overrides the text, for a packager who says what they build.
set(DTSCONV_BUILD_VERSION "" CACHE STRING
    "The version text to build as (SemVer), instead of the one that the source and git give")

# dts_version_below(X.Y.Z OUT): the greatest four-number version below
# X.Y.Z, each number at most 65535 as a VERSIONINFO holds it.
function(dts_version_below version out)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" numbers ${version})
  set(major ${CMAKE_MATCH_1})
  set(minor ${CMAKE_MATCH_2})
  set(patch ${CMAKE_MATCH_3})
  if(patch GREATER 0)
    math(EXPR patch "${patch} - 1")
    set(below ${major}.${minor}.${patch}.65535)
  elseif(minor GREATER 0)
    math(EXPR minor "${minor} - 1")
    set(below ${major}.${minor}.65535.65535)
  elseif(major GREATER 0)
    math(EXPR major "${major} - 1")
    set(below ${major}.65535.65535.65535)
  else()
    message(FATAL_ERROR "no version lies below 0.0.0")
  endif()
  set(${out} ${below} PARENT_SCOPE)
endfunction()

# dts_source_commit(SOURCE): commit, time (seconds since 1970), modified and
# the state files, from git where SOURCE is the top of a checkout, else from
# the file that git archive filled in.
macro(dts_source_commit source)
  set(commit unknown)
  set(commit_time "")
  set(modified FALSE)
  set(state "")
  set(in_git FALSE)
  find_package(Git QUIET)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-prefix HEAD^{commit}
                    WORKING_DIRECTORY ${source} RESULT_VARIABLE status
                    OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # The top of a checkout prints an empty prefix, then the commit.
    if(status EQUAL 0 AND answer MATCHES "^\n?([0-9a-f]+)$")
      set(commit ${CMAKE_MATCH_1})
      set(in_git TRUE)
    endif()
  endif()
  if(in_git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct HEAD WORKING_DIRECTORY ${source}
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    # Without optional locks: a build never writes the index of the source.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_OPTIONAL_LOCKS=0
                            ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
                    WORKING_DIRECTORY ${source} OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
    if(NOT changes STREQUAL "")
      set(modified TRUE)
    endif()
    # A commit, a checkout or a reset moves HEAD, its reflog, its branch or
    # the index; an edit changes a tracked file.
    execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD WORKING_DIRECTORY ${source}
                    OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(path HEAD logs/HEAD index ${branch} packed-refs)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path ${path}
                      WORKING_DIRECTORY ${source} OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(EXISTS "${file}")
        list(APPEND state ${file})
      endif()
    endforeach()
    execute_process(COMMAND ${GIT_EXECUTABLE} ls-files WORKING_DIRECTORY ${source}
                    OUTPUT_VARIABLE tracked OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" tracked "${tracked}")
    foreach(file IN LISTS tracked)
      if(EXISTS ${source}/${file})
        list(APPEND state ${source}/${file})
      endif()
    endforeach()
  elseif(EXISTS ${source}/cmake/archived_commit.txt)
    file(STRINGS ${source}/cmake/archived_commit.txt archived REGEX "^[^#]")
    if(archived MATCHES "^([0-9a-f]+);([0-9]+)$")
      set(commit ${CMAKE_MATCH_1})
      set(commit_time ${CMAKE_MATCH_2})
    endif()
  endif()
endmacro()

function(dts_build_version source version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "${version} is not MAJOR.MINOR.PATCH")
  endif()
  math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
  set(next ${CMAKE_MATCH_1}.${next_minor}.0)

  set(changelog ${source}/CHANGELOG.md)
  file(READ ${changelog} changelog_text)
  string(REPLACE "." "\\." version_pattern ${version})
  set(dated FALSE)
  if(changelog_text MATCHES "\n## \\[${version_pattern}\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\n")
    set(dated TRUE)
    set(heading_date ${CMAKE_MATCH_1})
  endif()

  dts_source_commit(${source})

  # Where the history holds the commits that dated VERSION and set it, HEAD
  # must be the newer of them.
  set(base ${version})
  set(after_release FALSE)
  if(dated AND in_git)
    set(release_commits "")
    foreach(pair "CHANGELOG.md=## [${version}] - " "CMakeLists.txt=VERSION ${version}")
      string(FIND "${pair}" "=" at)
      string(SUBSTRING "${pair}" 0 ${at} file)
      math(EXPR at "${at} + 1")
      string(SUBSTRING "${pair}" ${at} -1 needle)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%H -S${needle} HEAD -- ${file}
                      WORKING_DIRECTORY ${source} OUTPUT_VARIABLE made
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      list(APPEND release_commits ${made})
    endforeach()
    # Both are HEAD or before it; the newer of them is the release.
    if(NOT commit IN_LIST release_commits)
      set(after_release TRUE)
      set(base ${next})
    endif()
  endif()

  string(SUBSTRING ${commit} 0 12 short)
  if(NOT DTSCONV_BUILD_VERSION STREQUAL "")
    if(NOT DTSCONV_BUILD_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+(-[0-9A-Za-z.-]+)?(\\+[0-9A-Za-z.-]+)?$")
      message(FATAL_ERROR "DTSCONV_BUILD_VERSION=${DTSCONV_BUILD_VERSION} is not a SemVer version")
    endif()
    set(text ${DTSCONV_BUILD_VERSION})
  elseif(dated AND NOT after_release AND NOT modified)
    set(text ${version})
  else()
    if(dated AND modified AND NOT after_release)
      # A changed release is no longer the release, and comes after it.
      set(base ${next})
    endif()
    if(commit STREQUAL "unknown")
      set(text ${base}-dev+unknown)
    elseif(modified)
      set(text ${base}-dev+g${short}.modified)
    else()
      set(text ${base}-dev+g${short})
    endif()
  endif()

  string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" numbers ${text})
  if(text MATCHES "^[0-9.]+(\\+.*)?$")
    set(prerelease FALSE)
    set(file_version ${numbers}.0)
  else()
    set(prerelease TRUE)
    dts_version_below(${numbers} file_version)
  endif()

  # The files of the ZIPs are dated by the release, or by the commit.
  if(dated AND NOT prerelease)
    set(date ${heading_date})
  elseif(NOT commit_time STREQUAL "")
    # string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH.
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      set(saved $ENV{SOURCE_DATE_EPOCH})
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    string(TIMESTAMP date "%Y-%m-%d" UTC)
    if(DEFINED saved)
      set(ENV{SOURCE_DATE_EPOCH} ${saved})
    else()
      unset(ENV{SOURCE_DATE_EPOCH})
    endif()
  elseif(changelog_text MATCHES "\n## \\[[0-9.]+\\] - ([0-9-]+)\n")
    set(date ${CMAKE_MATCH_1})
  else()
    set(date 1980-01-01)
  endif()

  string(REPLACE "+" "-" package_version ${text})
  set(DTS_VERSION_TEXT ${text} PARENT_SCOPE)
  set(DTS_VERSION ${numbers} PARENT_SCOPE)
  set(DTS_FILE_VERSION ${file_version} PARENT_SCOPE)
  set(DTS_PACKAGE_VERSION ${package_version} PARENT_SCOPE)
  set(DTS_PRERELEASE ${prerelease} PARENT_SCOPE)
  set(DTS_SOURCE_COMMIT ${commit} PARENT_SCOPE)
  set(DTS_SOURCE_MODIFIED ${modified} PARENT_SCOPE)
  set(DTS_RELEASE_DATE ${date} PARENT_SCOPE)
  set(DTS_SOURCE_STATE "${state}" PARENT_SCOPE)
endfunction()
