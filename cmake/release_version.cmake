# release_version.cmake -- what a build calls itself, from CHANGELOG.md.
#
# dts_release_version(CHANGELOG VERSION) sets in the caller's scope:
#   DTS_RELEASE_DATE  the date of the heading `## [VERSION] - YYYY-MM-DD`,
#                     the release that project(VERSION) names; a build
#                     without that heading fails;
#   DTS_PRERELEASE    TRUE when the section `## [Unreleased]` lists a change
#                     (a line "- ..."): the source is VERSION and more, not
#                     the release VERSION;
#   DTS_VERSION_TEXT  VERSION, or VERSION+dev when DTS_PRERELEASE is TRUE.
# Releasing moves the entries of Unreleased under a new heading and sets
# project(VERSION) to it, and so a release build has no suffix.
function(dts_release_version changelog version)
  file(READ ${changelog} text)
  string(REPLACE "." "\\." version_pattern ${version})
  if(NOT text MATCHES "\n## \\[${version_pattern}\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\n")
    message(FATAL_ERROR "${changelog} has no heading `## [${version}] - YYYY-MM-DD`")
  endif()
  set(DTS_RELEASE_DATE ${CMAKE_MATCH_1} PARENT_SCOPE)

  set(prerelease FALSE)
  string(FIND "${text}" "\n## [Unreleased]\n" start)
  if(start GREATER_EQUAL 0)
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${text}" ${start} -1 unreleased)
    # The section ends at the next heading of its level.
    string(FIND "${unreleased}" "\n## " end)
    string(SUBSTRING "${unreleased}" 0 ${end} unreleased)
    if(unreleased MATCHES "\n- ")
      set(prerelease TRUE)
    endif()
  endif()
  set(DTS_PRERELEASE ${prerelease} PARENT_SCOPE)
  if(prerelease)
    set(DTS_VERSION_TEXT ${version}+dev PARENT_SCOPE)
  else()
    set(DTS_VERSION_TEXT ${version} PARENT_SCOPE)
  endif()
endfunction()
