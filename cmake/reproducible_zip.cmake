# reproducible_zip.cmake -- cpack's post-build step: the package ZIP and the
# debug ZIP beside it written again, so that every build of one source gives
# the same bytes.
#
# cpack's own ZIP lists the files in the order the file system gives them,
# with their times, access and change times included, and the builder's user
# and group ids. zip writes them again here: the names sorted, each file's
# time set to the release date of the version (from CHANGELOG.md) or to
# SOURCE_DATE_EPOCH where that is set, read as UTC, no extra fields (-X) and
# no folder entries (-D).
#
# The debug ZIP holds the debug files of dtsconv.dll and dtshost.exe under
# the same top folder as the package, bin/, so that unpacked over it they
# stand beside the binaries that name them, where a debugger looks.
cmake_minimum_required(VERSION 3.25)
find_program(DTS_ZIP zip)
if(NOT DTS_ZIP)
  message(FATAL_ERROR "zip is needed to write the package (scripts/install-deps.sh installs it)")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(file_time "@$ENV{SOURCE_DATE_EPOCH}")
else()
  set(file_time "${CPACK_DTS_RELEASE_DATE} 00:00:00 UTC")
endif()

# dts_write_zip(ARCHIVE FOLDER): ARCHIVE holds FOLDER's files under
# FOLDER's own name.
function(dts_write_zip archive folder)
  cmake_path(GET folder PARENT_PATH parent)
  file(GLOB_RECURSE members RELATIVE ${parent} ${folder}/*)
  list(SORT members)
  execute_process(COMMAND touch -d ${file_time} ${members} WORKING_DIRECTORY ${parent}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${archive})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${DTS_ZIP} -X -D -q ${archive} ${members}
                  WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# cpack stages each component's files in a folder of its own. The debug ZIP
# comes first, so that the package's SHA256SUMS can hold its checksum.
set(debug_zip ${CPACK_ARCHIVE_DEBUG_FILE_NAME}.zip)
dts_write_zip(${CPACK_TOPLEVEL_DIRECTORY}/${debug_zip} ${CPACK_TEMPORARY_DIRECTORY}/debug/${CPACK_PACKAGE_FILE_NAME})

# SHA256SUMS, in the form of sha256sum: every file of the package by its
# path below the top folder, and the debug ZIP as it lies beside that folder
# once downloaded and unpacked, so that `sha256sum -c SHA256SUMS` in the
# unpacked folder checks them all.
set(top ${CPACK_TEMPORARY_DIRECTORY}/Unspecified/${CPACK_PACKAGE_FILE_NAME})
file(REMOVE ${top}/SHA256SUMS)
file(GLOB_RECURSE files RELATIVE ${top} ${top}/*)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 ${top}/${file} sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(SHA256 ${CPACK_TOPLEVEL_DIRECTORY}/${debug_zip} sum)
string(APPEND sums "${sum}  ../${debug_zip}\n")
file(WRITE ${top}/SHA256SUMS "${sums}")
dts_write_zip(${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_ARCHIVE_UNSPECIFIED_FILE_NAME}.zip ${top})
