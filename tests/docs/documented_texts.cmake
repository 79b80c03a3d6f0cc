# documented_texts.cmake -- the catalogue and the error texts that the
# documents give are the ones that the checks expect of the library.
#
# host/expected_catalogue.h is what dtshost --check and the catalogue test
# hold the built library to; this holds the pages that a host author reads
# to it: each signature, template and example stands quoted in
# include/dtsconv.h as the C literal stands in the header, and each error
# text stands in backquotes in docs/host-guide.md.
# cmake -DSOURCE=... -P documented_texts.cmake
file(READ ${SOURCE}/host/expected_catalogue.h expected)
file(READ ${SOURCE}/include/dtsconv.h header)
file(READ ${SOURCE}/docs/host-guide.md guide)
set(failures "")

string(REGEX MATCH "kExpectedCatalogue\\[\\] = {[^;]*};" catalogue "${expected}")
string(REGEX MATCHALL "\"[^\"]*\"" literals "${catalogue}")
set(checked 0)
foreach(literal IN LISTS literals)
  # The entry points' names are the exports'; the export test holds them.
  if(literal MATCHES "^\"DTSTo[A-Z]+\"$")
    continue()
  endif()
  string(FIND "${header}" "${literal}" at)
  if(at EQUAL -1)
    string(APPEND failures "include/dtsconv.h does not give ${literal}\n")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()

string(REGEX MATCHALL "constexpr char k[A-Za-z]+Text\\[\\] =[ \n]*\"[^\"]*\"" texts "${expected}")
foreach(text IN LISTS texts)
  string(REGEX REPLACE "^[^\"]*\"([^\"]*)\"$" "\\1" text "${text}")
  string(FIND "${guide}" "`${text}`" at)
  if(at EQUAL -1)
    string(APPEND failures "docs/host-guide.md does not give the error text \"${text}\"\n")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()

# Nine catalogue texts and three error texts: fewer means the header's
# layout moved and the patterns above no longer find them.
if(NOT checked EQUAL 12)
  string(APPEND failures "found ${checked} texts in host/expected_catalogue.h, not 12\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the documents give the ${checked} texts that the checks expect")
