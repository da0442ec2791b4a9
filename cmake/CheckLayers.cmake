# Fails when a source file includes a header of a layer it may not use.
# Run as: cmake -DSRC=<src dir> -P CheckLayers.cmake
#
# Layers, from the bottom: platform/db; the rest of platform; common and
# data; the subsystems (tables, log, stats, maps, contest, links), each on
# its own (stats/reports and stats/worked belong to stats); app, which may use everything.
#
# SQLite itself, and the headers the database layer keeps to itself, are
# for platform/db alone: the rest goes through Database, Recordset and
# Statement.
#
# Qt's private headers (private/, qpa/) are for the tests alone: the
# program keeps to Qt's public API.
#
# A key's command (a button's click, an action's trigger or toggle) is
# connected through ui::connectGuarded, which does not run it while a message
# or modal window blocks its window; only a connection straight to a close
# (which waits for the message itself) or to another key's click may go past.

cmake_policy(VERSION 3.25)
set(allowed_platform_db "platform/db")
set(allowed_platform "platform")
set(allowed_common "platform;common;data")
set(allowed_data "platform;common;data")
foreach(sub tables log stats maps contest links)
  set(allowed_${sub} "platform;common;data;${sub}")
endforeach()
set(allowed_app "platform;common;data;tables;log;stats;maps;contest;links;app")
set(db_internal "platform/db/Connection.h;platform/db/StatementCache.h;platform/db/RawHandle.h")

get_filename_component(SRC "${SRC}" ABSOLUTE)

# Comments, string literals and raw strings R"(...)" hold no code. The
# leftmost match wins, so "//" in a string starts no comment and a quote in a
# comment no string.
set(noncode "//[^\n]*|/\\*[^*]*\\*+([^/*][^*]*\\*+)*/|R\"\\([^)]*\\)+([^)\"][^)]*\\)+)*\"")
string(APPEND noncode "|\"[^\"\\\\\n]*(\\\\.[^\"\\\\\n]*)*\"")
# Stand-ins for the characters CMake's lists read specially: ; [ ]
string(ASCII 1 semi)
string(ASCII 2 open_sq)
string(ASCII 3 close_sq)
set(delims "(){},${open_sq}${close_sq}")

# Reports each raw connect (connect or QObject::connect, not connectGuarded)
# whose signal is a command, unless it goes straight to a close or a click.
# A call is read whole, however it is laid out; a connect in the body of a
# lambda is read on its own.
function(check_commands f)
  file(READ "${SRC}/${f}" text)
  if(NOT text MATCHES "connect" OR NOT text MATCHES "clicked|triggered|toggled")
    return()
  endif()
  string(REGEX REPLACE "${noncode}" " " code "${text}")
  string(REPLACE ";" "${semi}" code "${code}")
  string(REPLACE "[" "${open_sq}" code "${code}")
  string(REPLACE "]" "${close_sq}" code "${code}")
  # One list item per call, from right after its "connect(".
  string(REGEX REPLACE "([^A-Za-z0-9_])connect[ \t\r\n]*\\(" "\\1;" calls "\n${code}")
  list(POP_FRONT calls)
  foreach(call IN LISTS calls)
    if(NOT call MATCHES "clicked|triggered|toggled")
      continue()
    endif()
    # The arguments, split at the commas outside brackets; the call ends at
    # its closing parenthesis.
    string(REGEX MATCHALL "[${delims}]|[^${delims}]+" tokens "${call}")
    set(depth 1)
    set(n 0)
    set(arg_0 "")
    set(whole "")
    set(closed FALSE)
    foreach(t IN LISTS tokens)
      if(t MATCHES "^[({${open_sq}]$")
        math(EXPR depth "${depth} + 1")
      elseif(t MATCHES "^[)}${close_sq}]$")
        math(EXPR depth "${depth} - 1")
        if(depth EQUAL 0)
          set(closed TRUE)
          break()
        endif()
      elseif(t STREQUAL "," AND depth EQUAL 1)
        math(EXPR n "${n} + 1")
        set(arg_${n} "")
        string(APPEND whole ",")
        continue()
      endif()
      string(APPEND arg_${n} "${t}")
      string(APPEND whole "${t}")
    endforeach()
    if(n LESS 1)
      continue()
    endif()
    string(REGEX REPLACE "[ \t\r\n]+" "" signal "${arg_1}")
    if(NOT signal MATCHES "::(clicked|triggered|toggled)([^A-Za-z0-9_]|$)|(^|[^A-Za-z0-9_])SIGNAL\\((clicked|triggered|toggled)\\(")
      continue()
    endif()
    # The method: the third argument of connect(sender, signal, method), else
    # the fourth, after the receiver.
    set(slot "")
    if(n EQUAL 2)
      string(REGEX REPLACE "[ \t\r\n]+" "" slot "${arg_2}")
    elseif(n GREATER 2)
      string(REGEX REPLACE "[ \t\r\n]+" "" slot "${arg_3}")
    endif()
    if(slot MATCHES "^&[A-Za-z_][A-Za-z0-9_:]*::(close|click)$|^SLOT\\((close|click)\\(\\)\\)$")
      continue()
    endif()
    string(REPLACE "${semi}" ";" whole "${whole}")
    string(REPLACE "${open_sq}" "[" whole "${whole}")
    string(REPLACE "${close_sq}" "]" whole "${whole}")
    string(REGEX REPLACE "[ \t\r\n]+" " " whole "${whole}")
    string(STRIP "${whole}" whole)
    string(LENGTH "${whole}" length)
    if(closed AND length LESS 160)
      set(whole "${whole})")
    else()
      string(SUBSTRING "${whole}" 0 160 whole)
      set(whole "${whole} ...")
    endif()
    string(APPEND errors "${f}: connects a command past ui::connectGuarded: connect(${whole}\n")
  endforeach()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(errors "")
foreach(f ${files})
  if(f MATCHES "^platform/db/")
    set(layer platform_db)
  elseif(f MATCHES "^([a-z]+)/")
    set(layer ${CMAKE_MATCH_1})
  else()
    set(layer app)  # main.cpp
  endif()
  if(NOT DEFINED allowed_${layer})
    string(APPEND errors "${f}: folder ${layer} has no layer\n")
    continue()
  endif()
  if(NOT layer STREQUAL "platform_db")
    file(STRINGS ${SRC}/${f} sqlite REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]sqlite3\\.h[>\"]")
    if(sqlite)
      string(APPEND errors "${f}: includes sqlite3.h, which only platform/db may use\n")
    endif()
  endif()
  file(STRINGS ${SRC}/${f} private REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt[A-Za-z]+/)?(private|qpa)/")
  if(private)
    string(APPEND errors "${f}: includes a private Qt header (${private}), which the program may not use\n")
  endif()
  check_commands(${f})
  file(STRINGS ${SRC}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(inc ${CMAKE_MATCH_1})
    list(FIND db_internal "${inc}" internal)
    if(NOT layer STREQUAL "platform_db" AND internal GREATER -1)
      string(APPEND errors "${f}: includes \"${inc}\", which is internal to platform/db\n")
      continue()
    endif()
    if(NOT inc MATCHES "^[a-z]+/")
      continue()  # generated ui_*.h and local files
    endif()
    set(ok FALSE)
    foreach(a ${allowed_${layer}})
      string(LENGTH "${a}/" n)
      string(SUBSTRING "${inc}" 0 ${n} head)
      if(head STREQUAL "${a}/")
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      string(APPEND errors "${f}: includes \"${inc}\", which the ${layer} layer may not use\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "Layer rules broken:\n${errors}")
endif()
