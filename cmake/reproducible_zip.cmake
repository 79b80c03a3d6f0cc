# reproducible_zip.cmake -- cpack's post-build step: the package ZIP and the
# debug ZIP beside it written again, so that every build of one source gives
# the same bytes.
#
# Neither cpack's ZIP nor `cmake -E tar --format=zip --mtime=...` can give
# those bytes: both write each file's extended time field with its access
# and change times and a field with the builder's user and group ids, and
# the change time cannot be set (the same files, touched to one time, copied
# again, give another ZIP). cpack also lists the files in the order the file
# system gives them. zip writes them again here: the names sorted, each file's
# time set to the date of the version (release_version.cmake), read as UTC,
# whatever SOURCE_DATE_EPOCH says, so that the published sums hold; no extra fields (-X) and
# no folder entries (-D), the same modes whatever the umask.
#
# The debug ZIP holds the debug files of dtsconv.dll and dtshost.exe under
# the same top folder as the package, bin/, so that unpacked over it they
# stand beside the binaries that name them, where a debugger looks.
cmake_minimum_required(VERSION 3.25)
find_program(DTS_ZIP zip)
if(NOT DTS_ZIP)
  message(FATAL_ERROR "zip is needed to write the package (scripts/install-deps.sh installs it)")
endif()
set(file_time "${CPACK_DTS_RELEASE_DATE} 00:00:00 UTC")

# dts_write_zip(ARCHIVE FOLDER): ARCHIVE holds FOLDER's files under
# FOLDER's own name. Each file is readable by all and writable by its owner
# alone, and executable by all where its owner may run it: zip stores the
# mode, which the builder's umask must not change.
function(dts_write_zip archive folder)
  cmake_path(GET folder PARENT_PATH parent)
  file(GLOB_RECURSE members RELATIVE ${parent} ${folder}/*)
  list(SORT members)
  execute_process(COMMAND chmod u+rw,go=rX ${members} WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND touch -d ${file_time} ${members} WORKING_DIRECTORY ${parent}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${archive})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${DTS_ZIP} -X -D -q ${archive} ${members}
                  WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# dts_sums(FOLDER FILES): the lines of sha256sum for FILES below FOLDER.
function(dts_sums folder files out)
  set(sums "")
  foreach(file IN LISTS files)
    file(SHA256 ${folder}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  set(${out} "${sums}" PARENT_SCOPE)
endfunction()

# cpack stages each component's files in a folder of its own.
set(debug_zip ${CPACK_ARCHIVE_DEBUG_FILE_NAME}.zip)
set(package_zip ${CPACK_ARCHIVE_UNSPECIFIED_FILE_NAME}.zip)
dts_write_zip(${CPACK_TOPLEVEL_DIRECTORY}/${debug_zip} ${CPACK_TEMPORARY_DIRECTORY}/debug/${CPACK_PACKAGE_FILE_NAME})

# SHA256SUMS at the top of the package, in the form of sha256sum: every
# other file of the package by its path below the top folder, so that
# `sha256sum -c SHA256SUMS` in the unpacked folder checks them. It proves
# that the files are those that the ZIP held, not that the ZIP is the one
# released: whoever alters the ZIP can write its sums again.
set(top ${CPACK_TEMPORARY_DIRECTORY}/Unspecified/${CPACK_PACKAGE_FILE_NAME})
file(REMOVE ${top}/SHA256SUMS)
file(GLOB_RECURSE files RELATIVE ${top} ${top}/*)
list(SORT files)
dts_sums(${top} "${files}" sums)
file(WRITE ${top}/SHA256SUMS "${sums}")
dts_write_zip(${CPACK_TOPLEVEL_DIRECTORY}/${package_zip} ${top})

# SHA256SUMS beside the ZIPs, for both: the file to publish with them, and
# to check a download with. cpack copies the ZIPs beside it.
dts_sums(${CPACK_TOPLEVEL_DIRECTORY} "${debug_zip};${package_zip}" sums)
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
