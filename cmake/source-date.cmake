# The time and commit a build is made from, so that two builds of the same
# source are the same bytes: every time stamp in a package is this time, not
# the time of the build. Included at configure time, by CPack and by the
# packaging scripts run at build time, which call it again so that a commit
# made after configuring is seen.
#
# vorn_source_date(SOURCE_DIR EPOCH_VAR COMMIT_VAR) sets EPOCH_VAR to seconds
# since 1970 and COMMIT_VAR to the commit's full hash (empty when unknown),
# from the first of:
#   1. the SOURCE_DATE_EPOCH environment variable, the common convention for
#      a caller that fixes the time itself (the commit then still comes from
#      the sources);
#   2. git, when SOURCE_DIR is the top of a work tree: the last commit's
#      committer time;
#   3. cmake/source-commit.txt, which `git archive` fills in (export-subst in
#      .gitattributes) with the commit's time and hash, for a source archive;
#   4. the date of the newest released version in CHANGELOG.md, at midnight
#      UTC, for a copy of the files with neither.

# Days since 1970-01-01 of a proleptic Gregorian date, counted in 400-year
# eras of 146097 days with the year starting in March (so that the leap day
# is the last day of its year).
function(vorn_days_from_civil year month day out_var)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  if(year GREATER_EQUAL 0)
    math(EXPR era "${year} / 400")
  else()
    math(EXPR era "(${year} - 399) / 400")
  endif()
  math(EXPR yoe "${year} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR mp "${month} - 3")
  else()
    math(EXPR mp "${month} + 9")
  endif()
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out_var} ${days} PARENT_SCOPE)
endfunction()

function(vorn_source_date source_dir epoch_var commit_var)
  set(epoch "")
  set(commit "")
  find_program(VORN_GIT git)
  if(VORN_GIT)
    execute_process(COMMAND "${VORN_GIT}" -C "${source_dir}" rev-parse --show-toplevel
      OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    # Only the tree's own history: a copy unpacked inside another
    # repository must not take that repository's last commit.
    if(NOT failed)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" here)
    endif()
    if(NOT failed AND top STREQUAL here)
      execute_process(COMMAND "${VORN_GIT}" -C "${source_dir}" log -1 --format=%ct%n%H
        OUTPUT_VARIABLE out ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(NOT failed AND out MATCHES "^([0-9]+)\n([0-9a-f]+)$")
        set(epoch ${CMAKE_MATCH_1})
        set(commit ${CMAKE_MATCH_2})
      endif()
    endif()
  endif()
  if(NOT commit AND EXISTS "${source_dir}/cmake/source-commit.txt")
    file(READ "${source_dir}/cmake/source-commit.txt" out)
    if(out MATCHES "^([0-9]+) ([0-9a-f]+)")
      set(epoch ${CMAKE_MATCH_1})
      set(commit ${CMAKE_MATCH_2})
    endif()
  endif()
  if(epoch STREQUAL "" AND EXISTS "${source_dir}/CHANGELOG.md")
    file(STRINGS "${source_dir}/CHANGELOG.md" released REGEX "^## \\[[0-9.]+\\] - [0-9]+-[0-9]+-[0-9]+")
    list(POP_FRONT released newest)
    if(newest MATCHES " - ([0-9]+)-0*([0-9]+)-0*([0-9]+)")
      vorn_days_from_civil(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} days)
      math(EXPR epoch "${days} * 86400")
    endif()
  endif()
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  if(epoch STREQUAL "")
    message(FATAL_ERROR "no source date for ${source_dir}: no git history, no "
      "cmake/source-commit.txt and no dated version in CHANGELOG.md; set SOURCE_DATE_EPOCH")
  endif()
  set(${epoch_var} ${epoch} PARENT_SCOPE)
  set(${commit_var} "${commit}" PARENT_SCOPE)
endfunction()
