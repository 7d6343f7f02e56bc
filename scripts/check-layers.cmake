# Fails when a source file includes a header from a layer above its own.
# The layers, lowest first: platform; shop tables and devices; exchange;
# database definitions; counter core; a member card's medium (layouts,
# readers, the chip transaction), printing, SMS, the counter's centre forms
# and the upload program; sales; back office; members; the counter
# program's own files. A file includes its own folder and lower layers only.
#   cmake -DROOT=<source folder> -P scripts/check-layers.cmake
if(NOT ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(layers
  "platform=0" "counter/tables=1" "counter/devices=1" "exchange=2" "schema=3" "counter/core=4"
  "counter/cards=5" "counter/print=5" "counter/sms=5" "counter/exchange=5" "upload=5" "counter/sales=6"
  "counter/backoffice=7" "counter/members=8" "counter=9")

# The folder (as named in the layer list) a path lies in, and its rank; an
# empty folder for a path outside the layers.
function(layer_of path out_folder out_rank)
  set(best "")
  set(rank "")
  foreach(entry IN LISTS layers)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 r)
    string(LENGTH "${folder}" n)
    string(LENGTH "${best}" m)
    if(path MATCHES "^${folder}/" AND n GREATER m)
      set(best "${folder}")
      set(rank "${r}")
    endif()
  endforeach()
  set(${out_folder} "${best}" PARENT_SCOPE)
  set(${out_rank} "${rank}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/platform/*" "${ROOT}/counter/*" "${ROOT}/exchange/*"
  "${ROOT}/schema/*" "${ROOT}/upload/*")
list(FILTER sources INCLUDE REGEX "\\.(h|cpp)$")
set(faults "")
foreach(src IN LISTS sources)
  layer_of("${src}" from from_rank)
  if(from STREQUAL "")
    continue()
  endif()
  file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
    layer_of("${header}" to to_rank)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    if(NOT to_rank LESS from_rank)
      string(APPEND faults "${src} includes ${header}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes running up the layers:\n${faults}")
endif()
